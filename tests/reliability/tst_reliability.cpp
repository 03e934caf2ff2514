// What a crash, a second running copy or a broken settings file leaves of
// the user's work.

#include "filebytes.h"
#include "scriptedprompts.h"
#include "settings/reginifile.h"
#include "windowfixture.h"

#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
// About 5 MB of numbered lines, different for each tag and length.
QByteArray document(const QByteArray &tag, int lines) {
    QByteArray out;
    out.reserve(lines * 48);
    for (int i = 0; i < lines; ++i)
        out += tag + " line " + QByteArray::number(i) + " of the document\r\n";
    return out;
}

struct Run {
    QProcess::ExitStatus status;
    int exitCode;
    QByteArray output;
};

Run runHelper(const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(SAVEHELPER), args);
    p.waitForFinished(-1);
    return {p.exitStatus(), p.exitCode(), p.readAll()};
}
} // namespace

class TestReliability : public QObject {
    Q_OBJECT

private slots:
    void startsWithABrokenSettingsFile_data() {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<int>("width");
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        QRandomGenerator random(12);
        for (char &c : noise)
            c = char(random.bounded(256));
        const QByteArray position = "[HKEY_CURRENT_USER\\vornemo\\Position]\r\n\"Width\"=\"700\"\r\n";
        QTest::newRow("random bytes") << noise << 600;
        QTest::newRow("a 100 MB line") << "REGEDIT4\r\n" + QByteArray(100 << 20, 'x') + "\r\n" + position << 700;
        QTest::newRow("a bracket that never closes")
            << regFile(position.left(position.indexOf(']')) + position.mid(position.indexOf(']') + 1)) << 600;
    }
    // The program starts with defaults where it must, and its writes keep
    // every byte it could not make sense of.
    void startsWithABrokenSettingsFile() {
        QFETCH(QByteArray, store);
        QFETCH(int, width);
        ScriptedPrompts prompts;
        WindowFixture w(store);
        QVERIFY(w.main->isVisible());
        QCOMPARE(prompts.errors, QStringList());
        QCOMPARE(w.main->width(), width);
        w.main->resize(610, 410);
        bool canClose = false;
        w.main->FormCloseQuery(canClose);
        QVERIFY(canClose);
        // Everything before the key the program writes to stays as it was.
        const QByteArray after = w.storeText();
        QVERIFY(after.startsWith(store.left(store.indexOf("[HKEY_CURRENT_USER\\vornemo\\Position]"))));
        QVERIFY(after.size() >= store.size());
        TRegIniFile reg;
        QCOMPARE(reg.ReadInteger(QStringLiteral("Position"), QStringLiteral("Width"), 0), 610);
        QCOMPARE(reg.ReadInteger(QStringLiteral("Position"), QStringLiteral("Height"), 0), 410);
    }

    void crashDuringSaveLeavesOldOrNew_data() {
        QTest::addColumn<bool>("backup");
        QTest::newRow("backups off") << false;
        QTest::newRow("backups on") << true;
    }
    void crashDuringSaveLeavesOldOrNew() {
        QFETCH(bool, backup);
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        const QString backupPath = dir.filePath("letter.~xt");
        const QString newTextPath = dir.filePath("new-text");
        const QByteArray oldText = document("old", 170000);
        const QByteArray newText = document("new", 180000);
        QVERIFY(oldText.size() > 5000000);
        writeFile(newTextPath, newText);
        const QStringList fixed = {QStringLiteral("save"), path, newTextPath};
        const QString backupFlag = backup ? QStringLiteral("1") : QStringLiteral("0");

        // A save that is not killed tells how many steps it takes.
        writeFile(path, oldText);
        const Run full = runHelper(fixed + QStringList{QStringLiteral("0"), backupFlag});
        QVERIFY2(full.status == QProcess::NormalExit && full.exitCode == 0, full.output.constData());
        QVERIFY(full.output.startsWith("steps "));
        const int steps = full.output.mid(6).trimmed().toInt();
        QVERIFY2(steps >= 50, full.output.constData());
        QVERIFY(readFile(path) == newText);
        QCOMPARE(QFile::exists(backupPath), backup);

        int killed = 0, failures = 0, oldLeft = 0, leftovers = 0;
        for (int k = 1; k <= steps; ++k) {
            QFile::remove(backupPath);
            writeFile(path, oldText);
            const Run run = runHelper(fixed + QStringList{QString::number(k), backupFlag});
            if (run.status == QProcess::CrashExit)
                ++killed;
            const QByteArray left = readFile(path);
            const bool whole = left == oldText || left == newText;
            const bool backupSound = !QFile::exists(backupPath) || (backup && readFile(backupPath) == oldText);
            if (!whole || !backupSound) {
                ++failures;
                qWarning("kill at step %d: file %s, backup %s", k, whole ? "whole" : "MIXED",
                         backupSound ? "sound" : "WRONG");
            }
            oldLeft += left == oldText;
            // Temporary files a killed save could not clean up.
            const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            leftovers += int(names.size()) - 2 - int(QFile::exists(backupPath));
            for (const QString &name : names)
                if (name != "letter.txt" && name != "letter.~xt" && name != "new-text")
                    QFile::remove(dir.filePath(name));
        }
        qInfo("kill points tried: %d, killed: %d, old text left: %d, failures: %d, temporary files left: %d",
              steps, killed, oldLeft, failures, leftovers);
        QCOMPARE(failures, 0);
        QVERIFY(killed >= 50);
        // The kill points reach both sides of the moment the new text takes over.
        QVERIFY(oldLeft > 0 && oldLeft < steps);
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

QTEST_MAIN(TestReliability)
#include "tst_reliability.moc"
