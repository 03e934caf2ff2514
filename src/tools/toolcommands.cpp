// Handlers of the auxiliary tools: log, disk format, spell check, help, About.

#include "app/mainform.h"
#include "app/windows.h"

void TMainForm::ReadLogfile1Click() {}
void TMainForm::Fmt1Click() {}
void TMainForm::FormatBtnClick() {}
void TMainForm::CheckBtnClick() {}
void TMainForm::HelpAboutItemClick() {}
void TMainForm::KeyWordClick() {}
void TMainForm::HHClick() {}
void TMainForm::HelpBtnClick() {}
void TMainForm::Information1Click() { AboutBox->exec(); }
