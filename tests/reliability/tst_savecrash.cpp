// A save killed at every step, and two copies of the program saving one
// file: the save helper does the saving, no window is involved.

#include "base/stagedfile.h"
#include "document/safetycopy.h"
#include "filebytes.h"
#include "savehelperrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Whether a copy the start-up notice would name holds exactly old for path.
bool soundCopyFor(const QString &path, const QByteArray &old) {
    for (const LeftoverCopy &left : leftoverSafetyCopies())
        if (left.file == path && readFile(left.copy) == old)
            return true;
    return false;
}

// Copies and records the notice would name.
int copiesNoted() { return int(leftoverSafetyCopies().size()); }
} // namespace

class TestSaveCrash : public QObject {
    Q_OBJECT

private slots:
    // Kills at every step of a save. A file replaced by a new one is whole
    // old or whole new; a file written in place may be cut, but then a
    // complete copy of its old text is where the start-up notice points.
    void crashDuringSaveLeavesOldOrNew_data() {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QString>("layout");
        QTest::newRow("backups off") << false << "own file";
        QTest::newRow("backups on") << true << "own file";
        QTest::newRow("hard link, backups off") << false << "hard link";
        QTest::newRow("hard link, backups on") << true << "hard link";
        QTest::newRow("read-only folder, backups off") << false << "read-only folder";
        // As on a file system without unnamed files (vfat): the new files
        // are made under their names at once.
        QTest::newRow("no unnamed files, backups on") << true << "no unnamed files";
    }
    void crashDuringSaveLeavesOldOrNew() {
        QFETCH(bool, backup);
        QFETCH(QString, layout);
        QTemporaryDir dir;
        StateHome state;
        const QString path = dir.filePath("letter.txt");
        const QString backupPath = dir.filePath("letter.~xt");
        const QString newTextPath = dir.filePath("new-text");
        const QString linkPath = dir.filePath("second name.txt");
        const QByteArray oldText = document("old", 170000);
        const QByteArray newText = document("new", 180000);
        QVERIFY(oldText.size() > 5000000);
        writeFile(newTextPath, newText);
        writeFile(path, oldText);
        // A private document: nothing a kill leaves beside it may be more open.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QStringList expected{"letter.txt", "new-text"};
        // In a folder the saving user cannot write, the file is the user's
        // own and the copy goes to the state folder.
        const bool readOnlyFolder = layout == "read-only folder";
        if (layout == "hard link") {
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(linkPath).constData()) == 0);
            expected << "second name.txt";
        } else if (readOnlyFolder) {
            if (geteuid() == 0) {
                QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
                QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
            } else {
                QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
            }
        }
        if (layout == "no unnamed files")
            qputenv("VORNEMO_HELPER_NO_UNNAMED_FILES", "1");
        const auto writable = qScopeGuard([&] {
            ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
            qunsetenv("VORNEMO_HELPER_NO_UNNAMED_FILES");
        });
        expected.sort();
        const QStringList fixed = {QStringLiteral("save"), path, newTextPath};
        const QString backupFlag = backup ? QStringLiteral("1") : QStringLiteral("0");
        const QString stateHome = state.dir.path();

        // A save that is not killed tells how many steps it takes.
        const Run full = runHelper(fixed + QStringList{QStringLiteral("0"), backupFlag}, stateHome,
                                   readOnlyFolder);
        QVERIFY2(full.status == QProcess::NormalExit && full.exitCode == 0,
                 full.output.constData());
        QVERIFY(full.output.startsWith("steps "));
        const int steps = full.output.mid(6).trimmed().toInt();
        QVERIFY2(steps >= 50, full.output.constData());
        QVERIFY(readFile(path) == newText);
        QCOMPARE(QFile::exists(backupPath), backup);
        QCOMPARE(copiesNoted(), 0);

        // The new files a save makes beside the file and its backup name.
        const QRegularExpression made(QStringLiteral("^\\.letter\\.(txt|~xt)\\.[a-z0-9]{6}$"));
        int killed = 0, failures = 0, oldLeft = 0, leftovers = 0, cut = 0, copiesLeft = 0;
        int partialLeft = 0;
        for (int k = 1; k <= steps; ++k) {
            if (!readOnlyFolder)
                QFile::remove(backupPath);
            state.clear();
            writeFile(path, oldText);
            const Run run = runHelper(fixed + QStringList{QString::number(k), backupFlag},
                                      stateHome, readOnlyFolder);
            if (run.status == QProcess::CrashExit)
                ++killed;
            const QByteArray left = readFile(path);
            const bool whole = left == oldText || left == newText;
            const bool copied = soundCopyFor(path, oldText);
            const bool backupSound =
                !QFile::exists(backupPath) || (backup && readFile(backupPath) == oldText);
            // Every copy the notice would name is a complete one.
            const bool copiesSound = copiesNoted() == int(copied);
            if ((!whole && !copied) || !backupSound || !copiesSound) {
                ++failures;
                qWarning("kill at step %d: file %s, backup %s, copies %s", k,
                         whole    ? "whole"
                         : copied ? "cut, copy sound"
                                  : "DAMAGED",
                         backupSound ? "sound" : "WRONG", copiesSound ? "sound" : "WRONG");
            }
            cut += !whole;
            copiesLeft += copied;
            oldLeft += left == oldText;
            if (layout == "hard link")
                QCOMPARE(QFileInfo(linkPath).size(), left.size());
            // Temporary files and safety copies a killed save could not
            // clean up: none that others may read.
            QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            leftovers += int(names.size()) - int(expected.size()) - int(QFile::exists(backupPath));
            for (const QString &name : names) {
                struct stat st {};
                if (!expected.contains(name) &&
                    ::stat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0 &&
                    (st.st_mode & 077) != 0) {
                    ++failures;
                    qWarning("kill at step %d: %s is open to others (%o)", k, qPrintable(name),
                             st.st_mode & 07777);
                }
            }
            // What the next start does: the new files go, and nothing else.
            const QList<UnremovedFile> unremoved = removeUnfinishedFiles();
            names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            for (const QString &name : names) {
                if (made.match(name).hasMatch()) {
                    ++partialLeft;
                    qWarning("kill at step %d: the start left %s", k, qPrintable(name));
                }
                if (!expected.contains(name) && name != "letter.~xt")
                    QFile::remove(dir.filePath(name));
            }
            QCOMPARE(unremoved.size(), 0);
            QCOMPARE(readFile(path), left);
        }
        qInfo("%s: kill points tried: %d, killed: %d, old text left: %d, cut files: %d, complete "
              "copies left: %d, damaged files or wrong copies: %d, files left beside: %d, new "
              "files the next start left: %d",
              qPrintable(layout), steps, killed, oldLeft, cut, copiesLeft, failures, leftovers,
              partialLeft);
        QCOMPARE(failures, 0);
        QCOMPARE(partialLeft, 0);
        QVERIFY(killed >= 50);
        // The kill points reach both sides of the moment the new text takes over.
        QVERIFY(oldLeft > 0 && oldLeft < steps);
        if (layout == "hard link" || readOnlyFolder)
            QVERIFY(cut > 0); // the kills fell inside the write in place too
    }

    // A write in place that fails, and then fails again while it puts the
    // old text back: the message names the copy that still holds it, and so
    // will the next start.
    void failedRestoreNamesTheCopy() {
        QTemporaryDir dir;
        StateHome state;
        const QString path = dir.filePath("letter.txt");
        const QString newTextPath = dir.filePath("new-text");
        const QByteArray oldText = document("old", 20000);
        writeFile(newTextPath, document("new", 40000));
        writeFile(path, oldText);
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(dir.filePath("two.txt")).constData()) == 0);
        const Run run =
            runHelper({"save", path, newTextPath, "0", "0", QString::number(oldText.size() / 2)},
                      state.dir.path());
        const QList<LeftoverCopy> left = leftoverSafetyCopies();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].file, path);
        QCOMPARE(readFile(left[0].copy), oldText);
        QCOMPARE(
            run.output.trimmed(),
            "error Failed to Save Stream: Input/output error. The file may be damaged; its old "
            "text is in " +
                left[0].copy.toUtf8());
    }

    void twoCopiesSavingOneFile_data() {
        QTest::addColumn<bool>("together");
        QTest::newRow("one after the other") << false;
        QTest::newRow("at the same time") << true;
    }
    void twoCopiesSavingOneFile() {
        QFETCH(bool, together);
        QTemporaryDir dir;
        const QString path = dir.filePath("shared.txt");
        const QByteArray a = document("first copy", 100000);
        const QByteArray b = document("second copy", 90000);
        writeFile(dir.filePath("a"), a);
        writeFile(dir.filePath("b"), b);
        for (int round = 0; round < 10; ++round) {
            writeFile(path, "before\r\n");
            QProcess first, second;
            first.start(QStringLiteral(SAVEHELPER), {"save", path, dir.filePath("a"), "0", "1"});
            if (!together)
                QVERIFY(first.waitForFinished(-1));
            second.start(QStringLiteral(SAVEHELPER), {"save", path, dir.filePath("b"), "0", "1"});
            QVERIFY(second.waitForFinished(-1));
            if (together)
                QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(-1));
            QCOMPARE(first.exitCode(), 0);
            QCOMPARE(second.exitCode(), 0);
            const QByteArray left = readFile(path);
            if (together)
                QVERIFY2(left == a || left == b, "the file is not one whole save");
            else
                QVERIFY2(left == b, "the last save did not win");
            const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            QCOMPARE(names, (QStringList{"a", "b", "shared.txt", "shared.~xt"}));
            const QByteArray backup = readFile(dir.filePath("shared.~xt"));
            QVERIFY(backup == "before\r\n" || backup == a || backup == b);
        }
    }
};

QTEST_GUILESS_MAIN(TestSaveCrash)
#include "tst_savecrash.moc"
