// The log of runs in the program: how the main window opens and shows it,
// and a log that cannot be opened stopping the start.

#include "filebytes.h"
#include "logfixture.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "windowfixture.h"

#include <QApplication>
#include <QtTest>

// Each case works on real files and windows: it builds the main window or tries to, then compares
// the log's whole content, the error thrown or the address handed to the viewer with what it
// expects. Expected records are built from the fixture's now, so a case that moves now sets the
// time the next record must carry. Qt Test runs init and cleanup around every case and every data
// row, so rows share no set-up.
class TestLog : public LogFixture {
    Q_OBJECT

private slots:
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    void mainWindowLogsItsRun() {
        const QByteArray opened = record("opened", now);
        ScriptedPrompts prompts;
        WindowFixture w; // runs in a folder of its own
        const QString log = w.configDir.filePath(LogName);
        QCOMPARE(readFile(log), opened);
        // Without this step a closing record that reused the opening time would still match.
        now = now.addSecs(5);
        // Destroying the window here gets the closing record written before the file is compared.
        w.main.reset();
        QCOMPARE(readFile(log), opened + record("closed", now));
    }

    void logErrorStopsStartUpBeforeFormCreate_data() {
        QTest::addColumn<bool>("link"); // else a folder stands in the log's place
        QTest::newRow("a folder") << false;
        QTest::newRow("a link to a file") << true;
    }
    void logErrorStopsStartUpBeforeFormCreate() {
        QFETCH(bool, link);
        const QString target = path(QStringLiteral("notes.txt"));
        if (link) {
            writeFile(target, "notes\n");
            QVERIFY(QFile::link(target, path(LogName)));
        } else {
            QVERIFY(QDir(dir->path()).mkdir(LogName));
        }
        ScriptedPrompts prompts;
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        try {
            // If a window is created after all, delete frees it before QFAIL ends the case.
            delete createWindows(std::nullopt);
            QFAIL("the program started without its log");
        } catch (const ELogOpenError &error) {
            QCOMPARE(error.text(), QStringLiteral("Could not open log file \"Vornemo-log.txt\""));
        }
        QCOMPARE(MainForm, nullptr);
        QVERIFY(!QFile::exists(TRegIniFile::filePath())); // FormCreate opens the store
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TMainForm *>(w));
        // The failure has to reach the caller as the exception, not as a message shown on the way.
        QVERIFY(prompts.errors.isEmpty());
        if (link)
            QCOMPARE(readFile(target), QByteArray("notes\n"));
    }

    void readLogfileShowsTheLogBeingWritten() {
        QList<QUrl> shown;
        fileViewer() = [&shown](const QUrl &url) { shown << url; };
        ScriptedPrompts prompts;
        WindowFixture w;
        const QString log = w.configDir.filePath(LogName);
        QTemporaryDir elsewhere;
        // A log name resolved against the current folder would now point into elsewhere, and the
        // comparison with the full path would fail.
        QVERIFY(QDir::setCurrent(elsewhere.path())); // as a file dialog may leave it
        w.editor()->setFocus();
        QWidget *focus = QApplication::focusWidget();
        w.main->ui()->ReadLogfile1->trigger();
        QCOMPARE(shown, QList<QUrl>{QUrl::fromLocalFile(log)});
        QCOMPARE(QApplication::focusWidget(), focus);
        QVERIFY(prompts.messages.isEmpty() && prompts.errors.isEmpty());
    }
};

QTEST_MAIN(TestLog)
#include "tst_log.moc"
