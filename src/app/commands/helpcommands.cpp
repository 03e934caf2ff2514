// The Help menu and the help tool button. The help commands leave the
// keyboard focus where it is; Assistant shows the manual in its own window.

#include "app/mainform.h"
#include "app/windows.h"
#include "tools/help/helpviewer.h"
#include "widgets/activation.h"
#include "widgets/richedit.h"

#include <QPointer>

void TMainForm::HelpAboutItemClick() { HelpViewer::instance().show(HelpViewer::Request::Contents); }
void TMainForm::KeyWordClick() { HelpViewer::instance().show(HelpViewer::Request::KeywordIndex); }
void TMainForm::HHClick() { HelpViewer::instance().show(HelpViewer::Request::HelpOnHelp); }
void TMainForm::HelpBtnClick() { HelpViewer::instance().show(HelpViewer::Request::Contents); }

void TMainForm::Information1Click() {
    // Closing the modal box puts back the active-window record it found, so
    // the main window is not activated by it, even after the information
    // window had the focus meanwhile.
    QPointer<QWidget> record = m_activation->record();
    const auto restore = connect(AboutBox, &TAboutBox::closing, this, [this, record] {
        m_activation->restoreRecord(record);
        // The information window may stay open; it belongs to the main window again.
        InfoForm->setOwnerWindow(nullptr);
    });
    AboutBox->exec();
    disconnect(restore);
    editor()->setFocus();
}
