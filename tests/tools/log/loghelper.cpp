// Runs the log component in the current folder with a fixed clock (5 March
// 2025, 14:07:09, one second more at each reading) and C-locale names.
//   loghelper open                 open and close; an error goes to stdout, exit 1
//   loghelper open-wait            open, print "opened", close when stdin ends
//   loghelper grow-close           open, fill the log up to its limit, close
//   loghelper cycles N SEP MAXSIZE open and close N times, SEP as date separator

#include "tools/log/logfile.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <memory>

namespace {
std::unique_ptr<TFnugryLogFile> makeLog(const QString &dateSeparator = QStringLiteral("/"),
                                        qint64 maxSize = 1048576) {
    auto log = std::make_unique<TFnugryLogFile>();
    log->options = TFnugryLogFile::logSession;
    log->LogFileName = QStringLiteral("Vornemo-log.txt");
    log->ArchiveMode = TFnugryLogFile::bkSize;
    log->SetMaxSize(maxSize);
    log->locale = LogLocale::from(QLocale::c());
    log->locale.dateSeparator = dateSeparator;
    log->clock = [] {
        static int ticks = 0;
        return QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)).addSecs(ticks++);
    };
    return log;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    try {
        if (mode == QLatin1String("open")) {
            makeLog()->Open();
        } else if (mode == QLatin1String("open-wait")) {
            auto log = makeLog();
            log->Open();
            std::puts("opened");
            std::fflush(stdout);
            while (std::getchar() != EOF) {
            }
        } else if (mode == QLatin1String("grow-close")) {
            auto log = makeLog();
            log->Open();
            QFile(log->FilePath()).resize(log->MaxSize());
            // The destructor closes and reports a failure on stderr.
        } else if (mode == QLatin1String("cycles") && args.size() == 4) {
            auto log = makeLog(args.at(2), args.at(3).toLongLong());
            for (int i = args.at(1).toInt(); i > 0; --i) {
                log->Open();
                log->Close();
            }
        } else {
            std::fputs("usage: loghelper open|open-wait|grow-close|cycles N SEP MAXSIZE\n", stderr);
            return 2;
        }
    } catch (const PlatformError &error) {
        std::puts(qPrintable(error.text()));
        return 1;
    }
    return 0;
}
