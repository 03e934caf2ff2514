#pragma once
#include <QStringList>
#include <optional>

// The file named on the command line: the first argument after the program,
// used unchanged (a relative path stays relative). A file:// URL, as file
// managers may pass, stands for its local path. Later arguments are ignored.
std::optional<QString> commandLineFile(const QStringList &arguments);
