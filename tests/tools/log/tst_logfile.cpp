// The log of runs on its own: its exact bytes, the timestamp, archiving by
// size, and several processes sharing one log.

#include "base/nativepath.h"
#include "filebytes.h"
#include "logfixture.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The log as the main window sets it up, with the clock and names fixed.
std::unique_ptr<TFnugryLogFile> makeLog(QDateTime *now) {
    auto log = std::make_unique<TFnugryLogFile>();
    log->options = TFnugryLogFile::logSession;
    // A name without a folder, so the log lands in the current folder, which beginCase() has set
    // to the case's own.
    log->LogFileName = LogName;
    log->ArchiveMode = TFnugryLogFile::bkSize;
    log->SetMaxSize(1048576);
    log->locale = LogLocale::from(QLocale::c());
    // The clock reads through the pointer each time, so a case can move its time between Open()
    // and Close(); the QDateTime must outlive the log.
    log->clock = [now] { return *now; };
    return log;
}

// Lists the live log and its archives, as an archive's name is the log's name with a suffix such
// as "-03-2025.1".
QStringList logFiles(const QDir &dir) {
    return dir.entryList({LogName + QLatin1Char('*')}, QDir::Files, QDir::Name);
}
} // namespace

// Checks the log through the files it leaves in the case's folder. Most cases drive a
// TFnugryLogFile directly; those that need other rights, a kill or two writers at once run the
// loghelper program, which has its own fixed clock and does not see the fixture's.
class TestLogFile : public LogFixture {
    Q_OBJECT

private:
    // Starts loghelper in the case's folder and returns without waiting for it, so two can run
    // side by side. The test object owns the process.
    QProcess *helper(const QStringList &args) {
        auto *p = new QProcess(this);
        p->setWorkingDirectory(dir->path());
        p->start(QStringLiteral(LOGHELPER), args);
        return p;
    }

private slots:
    // QtTest calls init() and cleanup() around each data row too, so every row starts with an
    // empty folder and the clock at Start.
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    void timestamp_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        const QString log = QStringLiteral("dd/mmm/yyyy hh:mm:ss ");
        const QDateTime december(QDate(2026, 12, 15), QTime(9, 30, 0));
        QTest::newRow("C") << log << "C" << Start << "05/Mar/2025 14:07:09 ";
        QTest::newRow("German") << log << "de_DE" << Start << "05.März.2025 14:07:09 ";
        // Abbreviations lose their full stop: no "15.Dez..2026".
        QTest::newRow("German December") << log << "de_DE" << december << "15.Dez.2026 09:30:00 ";
        // The slashes and colons of the pattern stand for the locale's own separators: the same
        // pattern gives hyphens in the Dutch date and full stops in the Finnish time.
        QTest::newRow("Dutch") << log << "nl_NL" << Start << "05-mrt-2025 14:07:09 ";
        QTest::newRow("Finnish time") << log << "fi_FI" << Start << "05.maalisk.2025 14.07.09 ";
        QTest::newRow("French December") << log << "fr_FR" << december << "15/déc/2026 09:30:00 ";
        // The meaning of "mm" hangs on the last pattern letter before it: after "hh" it is the
        // minutes, 07, even across a space; with "dd" in between, as in the next row, it is March,
        // 03.
        QTest::newRow("m after h is minutes") << "hh mm"
                                              << "C" << Start << "14 07";
        QTest::newRow("a letter between: month") << "hh dd mm"
                                                 << "C" << Start << "14 05 03";
        QTest::newRow("m alone is the month") << "m/d/yy"
                                              << "C" << Start << "3/5/25";
        // The form of the month in archive names, as in "Vornemo-log.txt-03-2025.1".
        QTest::newRow("archive month") << "mm-yyyy"
                                       << "C" << Start << "03-2025";
        QTest::newRow("n is minutes, upper case too") << "HH:NN:SS"
                                                      << "C" << Start << "14:07:09";
        // Quoted text comes out without its quotes and is not read as a pattern, and a letter
        // without a meaning, such as x, is copied as it is.
        QTest::newRow("quoted and other text") << "'mm' yyyy x"
                                               << "C" << Start << "mm 2025 x";
    }
    void timestamp() {
        QFETCH(QString, pattern);
        QFETCH(QString, locale);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(formatLogTimestamp(pattern, when, LogLocale::from(QLocale(locale))), expected);
    }

    // The log is 8-bit text in the locale's legacy code page: a month name
    // with accents or in another script is one byte per letter.
    void lineIsWrittenInTheLocalesCodePage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("date");
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // c of the month's name is one.
        QTest::newRow("French") << "fr_FR"
                                << QByteArray("15/d\xe9"
                                              "c/2026");
        // Three bytes for three letters; UTF-8 would need six.
        QTest::newRow("Russian") << "ru_RU" << QByteArray("15.\xe4\xe5\xea.2026");
        QTest::newRow("C") << "C" << QByteArray("15/Dec/2026");
    }
    void lineIsWrittenInTheLocalesCodePage() {
        QFETCH(QString, locale);
        QFETCH(QByteArray, date);
        now = QDateTime(QDate(2026, 12, 15), QTime(9, 30, 0));
        auto log = makeLog(&now);
        log->locale = LogLocale::from(QLocale(locale));
        log->Open();
        QCOMPARE(readFile(path(LogName)), "\r\n*** Log file opened " + date + " 09:30:00  ***\r\n");
    }

    void oneRunAppendsExactlyItsTwoLines_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("first start, no log") << QByteArray();
        QTest::newRow("earlier runs kept") << QByteArray("earlier\r\n");
    }
    void oneRunAppendsExactlyItsTwoLines() {
        QFETCH(QByteArray, before);
        // Without earlier text no file is made at all, so the first row also shows that Open()
        // creates the log.
        if (!before.isEmpty())
            writeFile(path(LogName), before);
        auto log = makeLog(&now);
        log->Open();
        QCOMPARE(log->FilePath(), path(LogName));
        // Written out in full rather than built by record(), which the other cases rely on, so
        // that the exact bytes are fixed in one place.
        const QByteArray opened = before + "\r\n*** Log file opened 05/Mar/2025 14:07:09  ***\r\n";
        QCOMPARE(readFile(path(LogName)), opened);
        log->Open(); // already open: nothing more
        // 3723 seconds are 1 hour, 2 minutes and 3 seconds: 14:07:09 becomes 15:09:12.
        now = now.addSecs(3723);
        log->Close();
        QCOMPARE(readFile(path(LogName)),
                 opened + "\r\n*** Log file closed 05/Mar/2025 15:09:12  ***\r\n");
        // Closing a closed log must pass without an error and leave no further file.
        log->Close();
        QCOMPARE(logFiles(QDir(dir->path())), QStringList{LogName});
    }

    // A current folder whose full name is longer than the system takes
    // (PATH_MAX) still holds the log, archives included.
    void folderDeeperThanTheLongestName() {
        // 25 levels of 200 letters and a slash make 5025 bytes, more than Linux's PATH_MAX of
        // 4096. Each level is made and entered by its short relative name, because the system
        // would refuse the full one.
        const QByteArray part(200, 'd');
        for (int depth = 0; depth < 25; ++depth) {
            QCOMPARE(::mkdir(part.constData(), 0700), 0);
            QCOMPARE(::chdir(part.constData()), 0);
        }
        // Runs on an early return from a failed check too. It first goes back to the case's
        // folder, since the name given to rm is relative to that. Being declared before the log,
        // it runs after the log has been destroyed.
        const auto removeTree = qScopeGuard([this, part] {
            QDir::setCurrent(dir->path());
            QProcess::execute(QStringLiteral("rm"),
                              {QStringLiteral("-rf"), QString::fromLatin1(part)});
        });
        // Makes sure that the folder really is too deep; otherwise the rest would prove nothing.
        QVERIFY(nativePath(absolutePath(QStringLiteral("."))).size() > PATH_MAX);
        const auto fileText = [](const char *name) {
            QFile file;
            const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
            return fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                       ? file.readAll()
                       : QByteArray("<none>");
        };
        QCOMPARE(::open("Vornemo-log.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600) >= 0, true);
        // Grows the empty file to exactly the size limit, so Open() has to archive it before
        // writing its line.
        QCOMPARE(::truncate("Vornemo-log.txt", 1048576), 0);
        auto log = makeLog(&now);
        log->Open();
        QVERIFY(log->Active());
        QCOMPARE(fileText("Vornemo-log.txt"), record("opened", now));
        QCOMPARE(fileText("Vornemo-log.txt-03-2025.1").size(), 1048576);
        log->Close();
    }

    void sizeRule_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("taken"); // archives of this month that exist already
        QTest::addColumn<bool>("openingArchived");
        QTest::newRow("far below") << 1000 << 0 << false;
        // The opening line is 49 bytes long, so 1048570 becomes 1048619, past the limit. The line
        // still goes into the old log, which is then archived whole and leaves an empty live log.
        QTest::newRow("opening line passes the limit") << 1048570 << 0 << true;
        QTest::newRow("one byte below") << 1048575 << 0 << true;
        // Already full before the run: the old log is archived as it was, and the opening line
        // starts the new one.
        QTest::newRow("exactly the limit") << 1048576 << 0 << false;
        QTest::newRow("archive .1 taken") << 1048576 << 1 << false;
        QTest::newRow(".1 and .2 taken") << 1048570 << 2 << true;
    }
    void sizeRule() {
        QFETCH(int, size);
        QFETCH(int, taken);
        QFETCH(bool, openingArchived);
        const QByteArray before(size, 'x');
        writeFile(path(LogName), before);
        for (int n = 1; n <= taken; ++n)
            writeFile(path(LogName + QStringLiteral("-03-2025.%1").arg(n)),
                      "older " + QByteArray::number(n));

        auto log = makeLog(&now);
        log->Open();
        const QByteArray opening = record("opened", now);
        // A full log is archived before the opening line and a nearly full one after it;
        // openingArchived tells the two apart in the checks below.
        const bool archived = size >= 1048576 || openingArchived;
        // The new archive takes the first free number: with .1 and .2 taken it is .3.
        const QString archive = path(LogName + QStringLiteral("-03-2025.%1").arg(taken + 1));
        if (!archived) {
            QCOMPARE(readFile(path(LogName)), before + opening);
            QVERIFY(!QFile::exists(archive));
        } else {
            QCOMPARE(readFile(archive), openingArchived ? before + opening : before);
            QCOMPARE(readFile(path(LogName)), openingArchived ? QByteArray() : opening);
            if (openingArchived) // emptied last, so its times are the clock's
                QCOMPARE(QFileInfo(path(LogName)).lastModified(), now);
        }
        for (int n = 1; n <= taken; ++n)
            QCOMPARE(readFile(path(LogName + QStringLiteral("-03-2025.%1").arg(n))),
                     "older " + QByteArray::number(n));
        // The live log, the archives from before and perhaps a new one: the last row ends with 1 +
        // 2 + 1 = 4 files.
        QCOMPARE(logFiles(QDir(dir->path())).size(), 1 + taken + (archived ? 1 : 0));

        now = now.addSecs(1);
        // The live log now holds 1049 bytes at most, far from the limit, so the closing line is
        // simply added and nothing more is archived.
        const QByteArray live = readFile(path(LogName));
        log->Close();
        QCOMPARE(readFile(path(LogName)), live + record("closed", now));
    }

    void maxSizeHasAFloor() {
        TFnugryLogFile log;
        try {
            log.SetMaxSize(1023);
            QFAIL("1023 bytes accepted");
        } catch (const ELogError &error) {
            QCOMPARE(error.text(), QStringLiteral("Invalid MaxSize value"));
        }
        // A refused value leaves the limit as it was, here the default; 1024 is the smallest one
        // accepted.
        QCOMPARE(log.MaxSize(), 1048576);
        log.SetMaxSize(1024);
        QCOMPARE(log.MaxSize(), 1024);
    }

    void logThatCannotBeOpened() {
        QVERIFY(QDir(dir->path()).mkdir(LogName));
        auto log = makeLog(&now);
        try {
            log->Open();
            QFAIL("a folder opened as the log");
        } catch (const ELogOpenError &error) {
            QCOMPARE(error.text(), QStringLiteral("Could not open log file \"Vornemo-log.txt\""));
        }
        // A failed Open() must not leave the log marked as open.
        QVERIFY(!log->Active());
    }

    // A link in the log's place is never followed: the file it points at
    // keeps every byte, even one big enough to be archived, and no file is
    // made where a dangling link points.
    void linkInTheLogsPlace_data() {
        QTest::addColumn<int>("targetSize"); // -1: the link dangles
        QTest::newRow("to a file over the limit") << 2 * 1048576 + 5;
        QTest::newRow("to a small file") << 100;
        QTest::newRow("dangling") << -1;
    }
    void linkInTheLogsPlace() {
        QFETCH(int, targetSize);
        const QString target = path(QStringLiteral("big.txt"));
        QByteArray bytes;
        // Numbered lines make a lost or moved piece show up in the comparison. For the dangling
        // row the size is -1, so the loop does not run and the text stays empty.
        for (int i = 0; bytes.size() < targetSize; ++i)
            bytes += "line " + QByteArray::number(i) + "\n";
        bytes.truncate(qMax(targetSize, 0));
        if (targetSize >= 0)
            writeFile(target, bytes);
        QVERIFY(QFile::link(target, path(LogName)));
        auto log = makeLog(&now);
        try {
            log->Open();
            QFAIL("a link opened as the log");
        } catch (const ELogOpenError &error) {
            QCOMPARE(error.text(), QStringLiteral("Could not open log file \"Vornemo-log.txt\""));
        }
        QVERIFY(!log->Active());
        // Closing after the failed Open() must not write through the link either, which the checks
        // below would notice.
        log->Close();
        if (targetSize >= 0)
            QCOMPARE(readFile(target), bytes);
        else
            QVERIFY(!QFileInfo::exists(target));
        // The link itself must still be there, neither replaced by a new log nor renamed to an
        // archive.
        QCOMPARE(QFileInfo(path(LogName)).symLinkTarget(), target);
        // Dangling links are listed too.
        QCOMPARE(QDir(dir->path())
                     .entryList({LogName + QLatin1Char('*')}, QDir::AllEntries | QDir::System),
                 QStringList{LogName});
    }

    // Archives are made under a name of their own: a link standing under
    // an archive's name is passed over, and what it points at stays as it was.
    void archiveNameThatIsALink() {
        const QString victim = path(QStringLiteral("victim.txt"));
        writeFile(victim, "precious\n");
        const QString first = path(LogName + QStringLiteral("-03-2025.1"));
        QVERIFY(QFile::link(victim, first));
        // Exactly at the limit, so Open() must look for an archive name and meets the link at .1
        // first.
        const QByteArray full(1048576, 'x');
        writeFile(path(LogName), full);
        auto log = makeLog(&now);
        log->Open();
        QCOMPARE(readFile(victim), QByteArray("precious\n"));
        QCOMPARE(QFileInfo(first).symLinkTarget(), victim);
        QCOMPARE(readFile(path(LogName + QStringLiteral("-03-2025.2"))), full);
        QCOMPARE(readFile(path(LogName)), record("opened", now));
    }

    void readOnlyFolder_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("size"); // of the log before; -1: no log
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no log: cannot create it")
            << "open" << -1 << 1 << "Could not open log file \"Vornemo-log.txt\"";
        QTest::newRow("full log: no archive can be made")
            << "open" << 1048576 << 1 << "Error saving log backup";
        // The log's 10 bytes leave room for opening. The helper then fills it to the limit, so
        // only the archiving at the close fails; that happens in the destructor, which reports it,
        // and the exit code stays 0.
        QTest::newRow("full at closing: the run still ends")
            << "grow-close" << 10 << 0 << "Error saving log backup";
    }
    void readOnlyFolder() {
        QFETCH(QString, mode);
        QFETCH(int, size);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString folder = path(QStringLiteral("ro"));
        QVERIFY(QDir().mkdir(folder));
        const QString logPath = folder + QLatin1Char('/') + LogName;
        if (size >= 0) {
            writeFile(logPath, QByteArray(size, 'x'));
            // One hex digit each for owner, user, group and others: 6 is read and write, 5 read
            // and enter, 7 everything. Others need their share because the helper may run as a
            // user who does not own these files.
            QFile::setPermissions(logPath, QFileDevice::Permissions(0x6666));
        }
        // The temporary folder is private to its owner at first, so another user could not even
        // reach the folder inside it.
        QFile::setPermissions(dir->path(), QFileDevice::Permissions(0x5555));
        QFile::setPermissions(folder, QFileDevice::Permissions(0x5555));
        // Root may write anywhere: run as an unprivileged user, or nothing is tested.
        auto *p = new QProcess(this);
        p->setWorkingDirectory(folder);
        if (::geteuid() == 0)
            p->start(QStringLiteral("setpriv"),
                     {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                      QStringLiteral(LOGHELPER), mode});
        else
            p->start(QStringLiteral(LOGHELPER), {mode});
        QVERIFY(p->waitForFinished(-1));
        // Without write permission on the folder an ordinary user could not remove the log from it
        // afterwards.
        QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
        // The helper prints a failed opening on its standard output, but a failure in the
        // destructor goes to standard error, so both are searched.
        const QByteArray out = p->readAllStandardOutput() + p->readAllStandardError();
        QCOMPARE(p->exitCode(), exitCode);
        QVERIFY2(out.contains(message.toUtf8()), out.constData());
        const QStringList files = logFiles(QDir(folder));
        // A failed archive must leave no part of itself behind, and a log that could not be
        // created no file at all.
        QCOMPARE(files, size < 0 ? QStringList() : QStringList{LogName});
        // The run that was refused must not have added its opening line to the full log.
        if (mode == QLatin1String("open") && size >= 0)
            QCOMPARE(readFile(logPath), QByteArray(size, 'x'));
        // The closing line is kept although archiving failed. The helper's clock moves on one
        // second per reading, so it says 14:07:10.
        if (mode == QLatin1String("grow-close"))
            QVERIFY(readFile(logPath).endsWith(record("closed", Start.addSecs(1))));
    }

    void killedRightAfterTheWrite() {
        QProcess *p = helper({QStringLiteral("open-wait")});
        // Data may arrive in pieces, so this waits for a whole line. The helper prints it only
        // after Open() has returned.
        while (!p->canReadLine())
            QVERIFY(p->waitForReadyRead(-1));
        QCOMPARE(p->readLine(), QByteArray("opened\n"));
        // A killed process runs no destructor and flushes no buffer, so the opening line is found
        // below only if Open() had already handed it to the system.
        p->kill();
        QVERIFY(p->waitForFinished(-1));
        QCOMPARE(p->exitStatus(), QProcess::CrashExit);
        QCOMPARE(readFile(path(LogName)), record("opened", Start));
    }

    void twoProcessesShareOneLog_data() {
        QTest::addColumn<int>("maxSize");
        QTest::newRow("one file") << 1048576;
        // 1024 is the smallest limit allowed and holds about twenty lines of 49 bytes, so the two
        // processes keep archiving in each other's way.
        QTest::newRow("archived every few lines") << 1024;
    }
    void twoProcessesShareOneLog() {
        QFETCH(int, maxSize);
        const int runs = 150;
        // The date separator is the mark of each process. Its clock gives a later time at each
        // reading, so no two lines of one process are alike, and the separator keeps the lines of
        // the two apart.
        QProcess *a = helper({"cycles", QString::number(runs), "/", QString::number(maxSize)});
        QProcess *b = helper({"cycles", QString::number(runs), "-", QString::number(maxSize)});
        for (QProcess *p : {a, b}) {
            QVERIFY(p->waitForFinished(-1));
            QCOMPARE(p->exitCode(), 0);
        }
        // Every file is a row of whole lines; every line of both is there once.
        static const QRegularExpression line(
            QStringLiteral("\\r\\n\\*\\*\\* Log file (opened|closed) \\d\\d([/-])Mar\\2\\d{4} "
                           "\\d\\d:\\d\\d:\\d\\d  \\*\\*\\*\\r\\n"));
        QSet<QByteArray> seen;
        QMap<QString, int> perProcess;
        const QStringList files = logFiles(QDir(dir->path()));
        for (const QString &name : files) {
            // Latin-1 turns each byte into one character, so the positions below are byte offsets
            // in the file.
            const QString text = QString::fromLatin1(readFile(path(name)));
            for (qsizetype pos = 0; pos < text.size();) {
                // The match must begin exactly where the last one ended, so a stray or torn byte
                // between two lines fails instead of being skipped. The \2 in the pattern asks for
                // the same separator twice, which catches a date mixed from both processes.
                const auto m = line.match(text, pos, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption);
                QVERIFY2(m.hasMatch(),
                         qPrintable(name + QStringLiteral(": torn at ") + QString::number(pos)));
                // A line copied into an archive but also left in the live log would turn up here a
                // second time.
                QVERIFY(!seen.contains(m.captured().toLatin1()));
                seen.insert(m.captured().toLatin1());
                ++perProcess[m.captured(2)];
                pos = m.capturedEnd();
            }
        }
        // One opened and one closed line per cycle make 300 for each process, so a line lost while
        // archiving shows in the count.
        QCOMPARE(perProcess.value("/"), 2 * runs);
        QCOMPARE(perProcess.value("-"), 2 * runs);
        // All 600 lines take 29400 bytes, well below the large limit, so there must be one file
        // with that limit and several with the small one.
        QCOMPARE(files.size() > 1, maxSize == 1024);
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
