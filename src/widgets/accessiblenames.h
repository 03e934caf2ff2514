#pragma once
// Names and keyboard reach for screen readers where Qt's dialogs lack them.

class QPrintPreviewDialog;

// Print Preview's tool bar is reached with Tab like the rest of the
// dialog, and its page and zoom fields say what they are.
void makePreviewToolBarReachable(QPrintPreviewDialog &dialog);
