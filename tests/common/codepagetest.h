#pragma once
// What the code page cases with and without the main window share: iconv as
// a converter independent of the program's, and the program's pages set back
// after each case.

#include "document/codepage.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

inline QByteArray run(const QStringList &args, const QByteArray &input, int *exitCode = nullptr) {
    QProcess p;
    p.start(QStringLiteral("iconv"), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished();
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

inline void resetCodePages() {
    setLegacyAnsiCodePage({});
    setOemCodePage({});
}
