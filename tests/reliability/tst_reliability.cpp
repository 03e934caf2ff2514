// What the program's start makes of a broken settings file and of a save
// that a crash cut short.

#include "document/safetycopy.h"
#include "filebytes.h"
#include "savehelperrun.h"
#include "scriptedprompts.h"
#include "settings/reginifile.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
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
};

QTEST_MAIN(TestReliability)
#include "tst_reliability.moc"
