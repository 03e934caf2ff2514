// File > Read Logfile.

#include "app/mainform.h"
#include "tools/logfile.h"

// Shows the log this program writes, wherever the current folder is now. The
// viewer runs on its own: nothing is awaited or reported, the focus stays.
void TMainForm::ReadLogfile1Click() {
    fileViewer()(QUrl::fromLocalFile(FnugryLogFile1->FilePath()));
}
