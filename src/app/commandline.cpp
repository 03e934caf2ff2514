/*
 * Sorts the arguments into an action and a list of files in one pass, then splits the list. Only
 * the first file goes through fileOfArgument here; the others keep their URL form, so whoever
 * opens them has to resolve it.
 */
#include "app/commandline.h"
#include "base/nativepath.h"

#include <QUrl>

CommandLine parseCommandLine(const QStringList &arguments) {
    CommandLine line;
    QStringList files;
    bool optionsEnded = false;
    // Starts at 1 because argument 0 is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && argument == QLatin1String("--help")) {
            // Returns at once, while --version reads on, so "--version --help" still shows the
            // help.
            line.action = CommandLine::Action::ShowHelp;
            return line;
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            // --help wins wherever it stands, as GNU programs do.
            line.action = CommandLine::Action::ShowVersion;
        } else {
            // Unknown options land here too, as does a second "--".
            files.append(argument);
        }
    }
    if (line.action != CommandLine::Action::Edit)
        return line;
    if (!files.isEmpty()) {
        line.file = fileOfArgument(files.takeFirst());
        line.furtherFiles = files;
    }
    return line;
}

QString fileOfArgument(const QString &argument) {
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        // A URL that fails this test falls through and is returned as typed.
        if (url.isValid() && url.isLocalFile())
            return localPathOf(url);
    }
    return argument;
}

QString commandLineUsage() {
    return QStringLiteral(
        "Usage: vornemo [OPTION]... [FILE]...\n"
        "Edit a plain-text file. The first FILE opens in this window, each further\n"
        "one in a window of its own. A FILE may also be a file:// URL.\n"
        "\n"
        "  --help     show this help and exit\n"
        "  --version  show the version and exit\n"
        "  --         end of the options: every argument after it is a FILE\n");
}
