// Handler of File > Print.

#include "app/mainform.h"

void TMainForm::DruckenClick() {}
