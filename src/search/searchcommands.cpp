// Handlers of the Search menu.

#include "app/mainform.h"

void TMainForm::FindClick() {}
void TMainForm::AgainClick() {}
void TMainForm::ReplaceClick() {}
