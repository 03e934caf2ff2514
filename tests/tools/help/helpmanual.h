#pragma once
// Shared by the help cases with and without the main window.

#include <QString>

// The manual's pages as Assistant names them: the help project's namespace
// and virtual folder.
inline QString manualUrl(const QString &page) {
    return QStringLiteral("qthelp://vornemo.manual.24/doc/") + page;
}
