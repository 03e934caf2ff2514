// File > Read Logfile.

#include "app/mainform.h"

void TMainForm::ReadLogfile1Click() {}
