// File > Read Logfile.

#include "app/mainform.h"
#include "base/nativepath.h"
#include "tools/log/logfile.h"
#include "widgets/prompts.h"

#include <QPointer>

// Shows the log this program writes, wherever the current folder is now. The
// viewer runs on its own: nothing is awaited, the focus stays. A desktop
// without a program for text files is told, with the log's place, so the
// user can open it by other means.
void TMainForm::ReadLogfile1Click() {
    const QString path = FnugryLogFile1->FilePath();
    const QPointer<TMainForm> window(this);
    // Built from the path's bytes, which may not be UTF-8.
    fileViewer()(QUrl::fromEncoded("file://" + nativePath(path).toPercentEncoding("/")),
                 [window, path] {
                     if (window)
                         Prompts::current().showMessage(
                             QStringLiteral("No program to show text files was found. "
                                            "The log file is %1")
                                 .arg(displayPath(path)));
                 });
}
