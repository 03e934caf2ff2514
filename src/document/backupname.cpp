#include "document/backupname.h"

#include "base/nativepath.h"
#include "base/posixfile.h"
#include "base/stagedfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString MakeBackupName(const QString &path) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    // Deliberate: the first dot of the name, not the last: archive.tar.gz gets archive.~ar.gz.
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
    const FileDescriptor in(::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return false;
    struct stat status {};
    if (::fstat(in.get(), &status) != 0)
        return false;
    // A new file renamed over the name: whatever held the name before, a
    // symbolic link included, is replaced, never written through. Only we
    // may read it until it has the source's permissions, just before.
    StagedFile out(nativePath(target), O_WRONLY);
    if (!out.isOpen())
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.get(), block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out.handle(), block.constData(), n)))
            return false;
        if (n == 0)
            break;
    }
    return ::fchmod(out.handle(), status.st_mode & 0777) == 0 && out.commit() == 0;
}
