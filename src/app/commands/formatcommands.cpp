// Tools > Disk Format and the format tool button: both run the format
// component once; its result changes nothing in the program.

#include "app/mainform.h"
#include "tools/format/format.h"

void TMainForm::Fmt1Click() { DskFmt1->Execute(); }
void TMainForm::FormatBtnClick() { DskFmt1->Execute(); }
