#include "document/backupname.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

QString MakeBackupName(const QString &path) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.indexOf(QLatin1Char('.'), nameStart);
    if (dot < 0)
        return path + QStringLiteral(".~");
    if (dot + 1 == path.size())
        return path + QLatin1Char('~');
    // One character, even when it takes two UTF-16 units.
    const qsizetype units = path.at(dot + 1).isHighSurrogate() && dot + 2 < path.size() ? 2 : 1;
    QString name = path;
    name.replace(dot + 1, units, QLatin1Char('~'));
    return name;
}

bool copyReplacing(const QString &source, const QString &target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // A new file renamed over the name: whatever held the name before, a
    // symbolic link included, is replaced, never written through.
    const QFileInfo name(target);
    QTemporaryFile out(name.path() + QStringLiteral("/.") + name.fileName() +
                       QStringLiteral(".XXXXXX"));
    if (!out.open())
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (out.write(block.constData(), n) != n)
            return false;
    }
    if (!out.setPermissions(in.permissions()) || !out.flush() || ::fsync(out.handle()) != 0)
        return false;
    if (::rename(QFile::encodeName(out.fileName()).constData(),
                 QFile::encodeName(target).constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}
