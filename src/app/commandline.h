#pragma once
#include <QStringList>
#include <optional>

// What the command line asks for. The first file opens in this window; each
// further one opens in a window of its own. "--help" and "--version" are the
// only options; "--" ends them, so a file may be named like one. Every other
// argument is a file, used unchanged (a relative path stays relative), or a
// file:// URL as file managers pass it, which stands for its local path.
struct CommandLine {
    enum class Action { Edit, ShowHelp, ShowVersion };
    Action action = Action::Edit;
    std::optional<QString> file;
    QStringList furtherFiles; // as given, for the windows of their own
};

CommandLine parseCommandLine(const QStringList &arguments);

// The local file an argument names: a file:// URL's path, else the argument.
QString fileOfArgument(const QString &argument);

// The text --help prints.
QString commandLineUsage();
