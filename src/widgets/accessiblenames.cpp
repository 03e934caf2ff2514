#include "widgets/accessiblenames.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QToolBar>
#include <QToolButton>

#include <utility>

void makePreviewToolBarReachable(QPrintPreviewDialog &dialog) {
    const auto qtText = [](const char *text) {
        return QCoreApplication::translate("QPrintPreviewDialog", text);
    };
    for (QToolBar *bar : dialog.findChildren<QToolBar *>()) {
        for (QToolButton *button : bar->findChildren<QToolButton *>())
            button->setFocusPolicy(Qt::TabFocus);
        // The zoom box's field, and the page field: the bar's one other line edit.
        for (QLineEdit *edit : bar->findChildren<QLineEdit *>())
            edit->setAccessibleName(
                qobject_cast<QComboBox *>(edit->parentWidget()) ? qtText("Zoom") : qtText("Page"));
    }
}

void labelFileDialogBoxes(QFileDialog &dialog) {
    // Deliberate: the boxes keep Qt's name, the entry they show; a screen
    // reader speaks the label from the buddy first.
    const std::pair<const char *, const char *> pairs[] = {{"lookInLabel", "lookInCombo"},
                                                           {"fileTypeLabel", "fileTypeCombo"}};
    for (const auto &[labelName, boxName] : pairs) {
        auto *label = dialog.findChild<QLabel *>(QLatin1String(labelName));
        auto *box = dialog.findChild<QComboBox *>(QLatin1String(boxName));
        if (label && box && !label->buddy())
            label->setBuddy(box);
    }
}
