// The Help menu and the help tool button.

#include "app/mainform.h"
#include "app/windows.h"

void TMainForm::HelpAboutItemClick() {}
void TMainForm::KeyWordClick() {}
void TMainForm::HHClick() {}
void TMainForm::HelpBtnClick() {}
void TMainForm::Information1Click() { AboutBox->exec(); }
