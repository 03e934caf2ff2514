// The spell-check tool button.

#include "app/mainform.h"

void TMainForm::CheckBtnClick() {}
