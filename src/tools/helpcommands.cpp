// The Help menu and the help tool button. The help commands leave the
// keyboard focus where it is; Assistant shows the manual in its own window.

#include "app/activation.h"
#include "app/mainform.h"
#include "app/richedit.h"
#include "app/windows.h"
#include "tools/helpviewer.h"

void TMainForm::HelpAboutItemClick() { HelpViewer::instance().show(HelpViewer::Request::Contents); }
void TMainForm::KeyWordClick() { HelpViewer::instance().show(HelpViewer::Request::KeywordIndex); }
void TMainForm::HHClick() { HelpViewer::instance().show(HelpViewer::Request::HelpOnHelp); }
void TMainForm::HelpBtnClick() { HelpViewer::instance().show(HelpViewer::Request::Contents); }

void TMainForm::Information1Click() {
    QWidget *record = m_activation->record();
    AboutBox->exec();
    // The information window may stay open; it belongs to the main window again.
    InfoForm->setOwnerWindow(nullptr);
    m_activation->restoreRecord(record);
    editor()->setFocus();
}
