// SPDX-License-Identifier: GPL-3.0-or-later
// Vornemo: a single-document plain-text editor.

#include "app/commandline.h"
#include "app/mainform.h"
#include "app/startuptrace.h"
#include "app/windows.h"
#include "base/appinfo.h"
#include "base/filehandles.h"
#include "base/nativepath.h"
#include "base/platformerror.h"
#include "widgets/menustyle.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

// Each further file of the command line opens in a run of its own, as a new
// window, with its argument's exact bytes after "--". The run is started
// from a short-lived child, so it is nobody's child here and no zombie
// waits for this window to close.
static void openInWindowsOfTheirOwn(const QStringList &files) {
    const QByteArray program = nativePath(QCoreApplication::applicationFilePath());
    for (const QString &file : files) {
        const QByteArray argument = nativePath(file);
        char *const argv[] = {const_cast<char *>(program.constData()), const_cast<char *>("--"),
                              const_cast<char *>(argument.constData()), nullptr};
        const pid_t child = ::fork();
        if (child == 0) {
            if (::fork() == 0) {
                ::execv(argv[0], argv);
                ::_exit(127);
            }
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) < 0)
            std::fprintf(stderr, "vornemo: cannot open a window for %s\n", argument.constData());
    }
}

int main(int argc, char *argv[]) {
    raiseOpenFileLimit();
    // The file argument is the user's even when it reads like one of Qt's
    // own options (-reverse, -style): it is taken before Qt looks at the
    // arguments, and Qt sees the program's name only.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(pathFromNative(argv[i]));
    const CommandLine line = parseCommandLine(arguments);
    // Both answers need no display, so they come before Qt starts.
    if (line.action == CommandLine::Action::ShowHelp) {
        std::fputs(commandLineUsage().toUtf8().constData(), stdout);
        return 0;
    }
    if (line.action == CommandLine::Action::ShowVersion) {
        std::fputs("Vornemo " VORNEMO_VERSION "\n", stdout);
        return 0;
    }
    int qtArgc = qMin(argc, 1);
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("vornemo"));
    QApplication::setApplicationVersion(QStringLiteral(VORNEMO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.vornemo.Vornemo"));
    QApplication::setStyle(new FlatMenuStyle);
    // Qt's own texts (standard buttons, the file, font, colour and print
    // dialogs) in the user's language, as every Qt program on the desktop
    // shows them; the program's own texts stay as they are.
    auto *qtTexts = new QTranslator(&app);
    if (qtTexts->load(QLocale::system(), QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);

    std::unique_ptr<TMainForm> main;
    try {
        main.reset(createWindows(line.file));
    } catch (const PlatformError &error) {
        // The log could not be opened: no window is shown.
        Prompts::current().showStartupError(error.text());
        return 1;
    }
    StartupTrace::watch(main->editor()->viewport(),
                        [window = main.get()] { return window->openingDone(); });
    main->showFirst();
    openInWindowsOfTheirOwn(line.furtherFiles);
    return QApplication::exec();
}
