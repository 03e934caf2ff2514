// The log of runs in the program: how the main window opens and shows it,
// and a log that cannot be opened stopping the start.

#include "filebytes.h"
#include "logfixture.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "windowfixture.h"

#include <QApplication>
#include <QScopeGuard>
#include <QtTest>
#include <signal.h>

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
        now = now.addSecs(5);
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
            delete createWindows(std::nullopt);
            QFAIL("the program started without its log");
        } catch (const ELogOpenError &error) {
            QCOMPARE(error.text(), QStringLiteral("Could not open log file \"Vornemo-log.txt\""));
        }
        QCOMPARE(MainForm, nullptr);
        QVERIFY(!QFile::exists(TRegIniFile::filePath())); // FormCreate opens the store
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TMainForm *>(w));
        QVERIFY(prompts.errors.isEmpty());
        if (link)
            QCOMPARE(readFile(target), QByteArray("notes\n"));
    }

    void readLogfileShowsTheLogBeingWritten() {
        QList<QUrl> shown;
        fileViewer() = [&shown](const QUrl &url, const auto &) { shown << url; };
        ScriptedPrompts prompts;
        WindowFixture w;
        const QString log = w.configDir.filePath(LogName);
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path())); // as a file dialog may leave it
        w.editor()->setFocus();
        QWidget *focus = QApplication::focusWidget();
        w.main->ui()->ReadLogfile1->trigger();
        QCOMPARE(shown, QList<QUrl>{QUrl::fromLocalFile(log)});
        QCOMPARE(QApplication::focusWidget(), focus);
        QVERIFY(prompts.messages.isEmpty() && prompts.errors.isEmpty());
    }

    // A desktop without a program for text files: the user learns where the
    // log is, also when the answer comes after the command returned.
    void readLogfileWithoutViewerNamesTheLog() {
        std::function<void()> tellLater;
        fileViewer() = [&tellLater](const QUrl &, const auto &notShown) { tellLater = notShown; };
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        w.main->ui()->ReadLogfile1->trigger();
        QVERIFY(tellLater && prompts.messages.isEmpty());
        tellLater();
        QCOMPARE(prompts.messages,
                 QStringList{QStringLiteral("No program to show text files was found. "
                                            "The log file is %1")
                                 .arg(w.configDir.filePath(LogName))});
        QVERIFY(prompts.errors.isEmpty());
    }

    // The desktop's opener, xdg-open, answers by its exit status: 3 and 4
    // are its "no program for this file" and "the program failed". An
    // opener killed by the session, or one that is not there, is no answer.
    void desktopViewerTellsWhenNothingShowsTheFile_data() {
        QTest::addColumn<QByteArray>("opener"); // empty: no xdg-open at all
        QTest::addColumn<bool>("told");
        QTest::newRow("shown") << QByteArray("exit 0") << false;
        QTest::newRow("no program for the file") << QByteArray("exit 3") << true;
        QTest::newRow("the program failed") << QByteArray("exit 4") << true;
        QTest::newRow("killed") << QByteArray("kill -9 $$") << false;
        QTest::newRow("no opener") << QByteArray() << true;
    }
    void desktopViewerTellsWhenNothingShowsTheFile() {
        QFETCH(QByteArray, opener);
        QFETCH(bool, told);
        const QByteArray oldPath = qgetenv("PATH");
        const auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
        // Ahead of the system's tools; alone when there is no opener.
        qputenv("PATH", dir->path().toLocal8Bit() + (opener.isEmpty() ? "" : ":/usr/bin:/bin"));
        const QString started = path(QStringLiteral("started"));
        if (!opener.isEmpty()) {
            QFile script(path(QStringLiteral("xdg-open")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho $$ \"$1\" > " + started.toLocal8Bit() + ".new\nmv " +
                         started.toLocal8Bit() + ".new " + started.toLocal8Bit() + "\n" + opener +
                         "\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        bool notShown = false;
        const QUrl url = QUrl::fromLocalFile(path(LogName));
        realViewer(url, [&notShown] { notShown = true; });
        if (!opener.isEmpty()) {
            QTRY_VERIFY(QFile::exists(started));
            const QList<QByteArray> seen = readFile(started).trimmed().split(' ');
            QCOMPARE(seen.value(1), url.toEncoded());
            // Reaped only once its end was handled.
            const pid_t pid = pid_t(seen.value(0).toLong());
            QTRY_VERIFY(::kill(pid, 0) != 0);
        }
        QTRY_COMPARE(notShown, told);
    }
};

QTEST_MAIN(TestLog)
#include "tst_log.moc"
