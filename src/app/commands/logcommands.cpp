// File > Read Logfile.

#include "app/mainform.h"
#include "base/nativepath.h"
#include "tools/logfile.h"

// Shows the log this program writes, wherever the current folder is now. The
// viewer runs on its own: nothing is awaited or reported, the focus stays.
void TMainForm::ReadLogfile1Click() {
    // Built from the path's bytes, which may not be UTF-8.
    fileViewer()(QUrl::fromEncoded("file://" +
                                   nativePath(FnugryLogFile1->FilePath()).toPercentEncoding("/")));
}
