#pragma once
// Starts the program's windows offscreen with a private settings store, the
// way main() does, and waits for the first activation. A main window that is
// never activated fails the running test: every check after it would look at
// a program that has not started the way a user's does.

#include "app/mainform.h"
#include "app/windows.h"
#include "privatefolders.h"
#include "settings/reginifile.h"
#include "widgets/richedit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <source_location>

class WindowFixture {
public:
    // storeText: the settings file's content before start-up, if any.
    explicit WindowFixture(const QByteArray &storeText = {},
                           std::optional<QString> file = std::nullopt, bool show = true,
                           std::source_location where = std::source_location::current()) {
        qputenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit());
        // Journals of unsaved changes, and what earlier windows left there,
        // stay with this window, unless the test chose the state folder (a
        // window started inside another one's life shares it). The folder
        // the program started with is never one of them: the shell's value
        // is gone by then (privatefolders.h).
        if (const QString state = qEnvironmentVariable("XDG_STATE_HOME");
            state.isEmpty() || state == privateFolders().state) {
            qputenv("XDG_STATE_HOME", (configDir.path() + QStringLiteral("/state")).toLocal8Bit());
            ownStateHome = true;
        }
        // The log of runs is written to the current folder: a private one.
        QDir::setCurrent(configDir.path());
        if (!storeText.isEmpty()) {
            QDir().mkpath(QFileInfo(TRegIniFile::filePath()).path());
            QFile f(TRegIniFile::filePath());
            if (f.open(QIODevice::WriteOnly))
                f.write(storeText);
        }
        main.reset(createWindows(std::move(file)));
        if (show) {
            main->showFirst();
            if (!QTest::qWaitForWindowActive(main.get()))
                QTest::qFail("the main window was not activated", where.file_name(),
                             int(where.line()));
            QTest::qWait(0);
        }
    }
    ~WindowFixture() {
        // Leave without the close query: tests check it explicitly.
        main.reset();
        QDir::setCurrent(previousFolder);
        if (ownStateHome)
            qputenv("XDG_STATE_HOME", QFile::encodeName(privateFolders().state));
    }

    TRichEdit *editor() const { return main->editor(); }
    QByteArray storeText() const {
        QFile f(TRegIniFile::filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString previousFolder = QDir::currentPath();
    QTemporaryDir configDir;
    bool ownStateHome = false;
    std::unique_ptr<TMainForm> main;
};

inline QByteArray regFile(const QByteArray &body) {
    return "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\vornemo]\r\n\r\n" + body;
}
