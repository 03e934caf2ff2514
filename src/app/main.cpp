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

int main(int argc, char *argv[]) {
    raiseOpenFileLimit();
    // The file argument is the user's even when it reads like one of Qt's
    // own options (-reverse, -style): it is taken before Qt looks at the
    // arguments, and Qt sees the program's name only.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(pathFromNative(argv[i]));
    int qtArgc = qMin(argc, 1);
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("vornemo"));
    QApplication::setApplicationVersion(QStringLiteral(VORNEMO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.example.Vornemo"));
    QApplication::setStyle(new FlatMenuStyle);

    const std::optional<QString> file = commandLineFile(arguments);

    std::unique_ptr<TMainForm> main;
    try {
        main.reset(createWindows(file));
    } catch (const PlatformError &error) {
        // The log could not be opened: no window is shown.
        Prompts::current().showStartupError(error.text());
        return 1;
    }
    StartupTrace::watch(main->editor()->viewport(),
                        [window = main.get()] { return window->openingDone(); });
    main->showFirst();
    return QApplication::exec();
}
