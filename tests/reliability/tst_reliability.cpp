// What the program's start makes of a broken settings file and of a save
// that a crash cut short.

#include "base/stagedfile.h"
#include "childprocess.h"
#include "document/safetycopy.h"
#include "filebytes.h"
#include "savehelperrun.h"
#include "scriptedprompts.h"
#include "settings/reginifile.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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
        const QByteArray position =
            "[HKEY_CURRENT_USER\\vornemo\\Position]\r\n\"Width\"=\"700\"\r\n";
        QTest::newRow("random bytes") << noise << 600;
        QTest::newRow("a 100 MB line")
            << "REGEDIT4\r\n" + QByteArray(100 << 20, 'x') + "\r\n" + position << 700;
        QTest::newRow("a bracket that never closes")
            << regFile(position.left(position.indexOf(']')) +
                       position.mid(position.indexOf(']') + 1))
            << 600;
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
        QVERIFY(
            after.startsWith(store.left(store.indexOf("[HKEY_CURRENT_USER\\vornemo\\Position]"))));
        QVERIFY(after.size() >= store.size());
        TRegIniFile reg;
        QCOMPARE(reg.ReadInteger(QStringLiteral("Position"), QStringLiteral("Width"), 0), 610);
        QCOMPARE(reg.ReadInteger(QStringLiteral("Position"), QStringLiteral("Height"), 0), 410);
    }

    // A copy that a killed save left is named at the next start, once.
    void startTellsWhereAnInterruptedSaveLeftTheOldText() {
        QTemporaryDir dir;
        StateHome state;
        const QString path = dir.filePath("letter.txt");
        const QString newTextPath = dir.filePath("new-text");
        const QByteArray oldText = document("old", 100000);
        writeFile(newTextPath, document("new", 100000));
        writeFile(path, oldText);
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(dir.filePath("two.txt")).constData()) == 0);
        const Run full = runHelper({"save", path, newTextPath, "0", "0"}, state.dir.path());
        const int steps = full.output.mid(6).trimmed().toInt();
        QVERIFY2(steps > 10, full.output.constData());
        // A kill half way through the new text cuts the file: the last
        // step that leaves it neither old nor new.
        const QByteArray newText = readFile(newTextPath);
        bool cut = false;
        for (int step = steps - 1; step > 0 && !cut; --step) {
            writeFile(path, oldText);
            const Run run = runHelper({"save", path, newTextPath, QString::number(step), "0"},
                                      state.dir.path());
            QCOMPARE(run.status, QProcess::CrashExit);
            const QByteArray now = readFile(path);
            cut = now != oldText && now != newText;
            if (!cut)
                QVERIFY(leftoverSafetyCopies().isEmpty()); // a copy of nothing lost goes
        }
        QVERIFY(cut);
        const QList<LeftoverCopy> left = leftoverSafetyCopies();
        QCOMPARE(left.size(), 1);
        QCOMPARE(readFile(left[0].copy), oldText);
        {
            ScriptedPrompts prompts;
            prompts.answers.enqueue(Prompts::Answer::Yes); // keep the copy
            WindowFixture w;
            QCOMPARE(prompts.questions,
                     QStringList{QStringLiteral("A save of %1 did not finish.\nA copy of its old "
                                                "text is in\n%2\nThe file holds neither its old "
                                                "text nor the new one.\nKeep the copy? No "
                                                "deletes it.")
                                     .arg(path, left[0].copy)});
            QCOMPARE(prompts.errors, QStringList());
        }
        // Asked once; the copy itself stays for the user.
        {
            ScriptedPrompts prompts;
            WindowFixture w;
            QCOMPARE(prompts.questions, QStringList());
        }
        QCOMPARE(readFile(left[0].copy), oldText);
    }

    // A save killed while it wrote the new text beside the file: the next
    // start removes that file without a word, and names it only when it
    // cannot remove it.
    void startRemovesTheNewFileOfAKilledSave_data() {
        QTest::addColumn<bool>("writable"); // the folder, at the next start
        QTest::newRow("removed") << true;
        QTest::newRow("the folder may no longer be written: named") << false;
    }
    void startRemovesTheNewFileOfAKilledSave() {
        // As an ordinary user, whom a read-only folder stops.
        if (!inChildProcess()) {
            runInChild({.unprivileged = true});
            return;
        }
        QFETCH(bool, writable);
        QTemporaryDir dir;
        // One state folder for the killed saves and the start that follows.
        StateHome stateHome;
        const QString state = stateHome.dir.path();
        const QString path = dir.filePath("letter.txt");
        const QString newTextPath = dir.filePath("new-text");
        const QByteArray oldText = document("old", 100000);
        writeFile(newTextPath, document("new", 100000));
        const Run full = runHelper({"save", path, newTextPath, "0", "0"}, state);
        const int steps = full.output.mid(6).trimmed().toInt();
        QVERIFY2(steps > 10, full.output.constData());
        // The first kill that leaves part of the new text beside the file.
        QString partial;
        for (int step = 1; step < steps && partial.isEmpty(); ++step) {
            // What earlier rounds left goes, as at a start.
            QCOMPARE(removeUnfinishedFiles().size(), 0);
            writeFile(path, oldText);
            const Run run =
                runHelper({"save", path, newTextPath, QString::number(step), "0"}, state);
            QCOMPARE(run.status, QProcess::CrashExit);
            for (const QString &name : filesIn(dir.path()))
                if (name.startsWith(".letter.txt.") && QFileInfo(dir.filePath(name)).size() > 0)
                    partial = dir.filePath(name);
        }
        QVERIFY(!partial.isEmpty());
        QCOMPARE(readFile(path), oldText);
        if (!writable)
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        const auto restore =
            qScopeGuard([&] { ::chmod(QFile::encodeName(dir.path()).constData(), 0700); });
        {
            ScriptedPrompts prompts;
            WindowFixture w;
            QCOMPARE(prompts.messages,
                     writable ? QStringList()
                              : QStringList{
                                    QStringLiteral("A save or print that was cut short left the "
                                                   "unfinished file\n%1\nIt could not be removed: "
                                                   "Permission denied.\nYou may delete it.")
                                        .arg(partial)});
            QCOMPARE(prompts.questions, QStringList());
        }
        QCOMPARE(QFile::exists(partial), !writable);
        QCOMPARE(readFile(path), oldText);
        // Named once: the next start says nothing.
        {
            ScriptedPrompts prompts;
            WindowFixture w;
            QCOMPARE(prompts.messages, QStringList());
        }
    }
};

QTEST_MAIN(TestReliability)
#include "tst_reliability.moc"
