// SPDX-License-Identifier: GPL-3.0-or-later
// Vornemo: a single-document plain-text editor.

#include "app/appinfo.h"
#include "app/commandline.h"
#include "app/mainform.h"
#include "app/menustyle.h"
#include "app/platformerror.h"
#include "app/prompts.h"
#include "app/richedit.h"
#include "app/startuptrace.h"
#include "app/windows.h"

#include <QApplication>

// The application object comes first because arguments() reads the command line from it, and it
// outlives the main window, which is declared later and so destroyed earlier. createWindows stands
// inside the try because a PlatformError ends the program with exit code 1 before the event loop
// starts.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vornemo"));
    QApplication::setApplicationVersion(QStringLiteral("2.4"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.Vornemo"));
    QApplication::setStyle(new FlatMenuStyle);

    const std::optional<QString> file = commandLineFile(QApplication::arguments());

    std::unique_ptr<TMainForm> main;
    try {
        main.reset(createWindows(file));
    } catch (const PlatformError &error) {
        // The log could not be opened: no window is shown.
        Prompts::current().showStartupError(error.text());
        return 1;
    }
    // The lambda holds a plain pointer; main keeps the window alive until exec() has returned.
    StartupTrace::watch(main->editor()->viewport(), [window = main.get()] { return window->firstActivationDone(); });
    main->showFirst();
    return QApplication::exec();
}
