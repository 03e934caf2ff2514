#pragma once
// Names and keyboard reach for screen readers where Qt's dialogs lack them.

class QFileDialog;
class QPrintPreviewDialog;

// Print Preview's tool bar is reached with Tab like the rest of the
// dialog, and its page and zoom fields say what they are.
void makePreviewToolBarReachable(QPrintPreviewDialog &dialog);

// Qt's file dialog shows "Look in:" and "Files of type:" beside their
// boxes without making them the boxes' labels, so a screen reader speaks
// only the folder or the type. Each becomes its box's label.
void labelFileDialogBoxes(QFileDialog &dialog);
