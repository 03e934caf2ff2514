// Tools > Disk Format and the format tool button.

#include "app/mainform.h"

void TMainForm::Fmt1Click() {}
void TMainForm::FormatBtnClick() {}
