#include "document/backupname.h"

#include "base/nativepath.h"

#include <QRandomGenerator>
#include <QScopeGuard>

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
    const int in = ::open(nativePath(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat status {};
    if (::fstat(in, &status) != 0)
        return false;
    // A new file renamed over the name: whatever held the name before, a
    // symbolic link included, is replaced, never written through.
    const QByteArray name = nativePath(target);
    const qsizetype slash = name.lastIndexOf('/');
    QByteArray temp;
    int out = -1;
    for (int attempt = 0; out < 0 && attempt < 100; ++attempt) {
        temp = name.left(slash + 1) + '.' + name.mid(slash + 1) + '.' +
               QByteArray::number(QRandomGenerator::global()->generate(), 36);
        out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST)
            return false;
    }
    if (out < 0)
        return false;
    bool done = true;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            done = n == 0;
            break;
        }
        for (ssize_t written = 0; done && written < n;) {
            const ssize_t w = ::write(out, block.constData() + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            done = w > 0;
            written += qMax<ssize_t>(w, 0);
        }
        if (!done)
            break;
    }
    done = done && ::fchmod(out, status.st_mode & 0777) == 0 && ::fsync(out) == 0;
    done = ::close(out) == 0 && done && ::rename(temp.constData(), name.constData()) == 0;
    if (!done)
        ::unlink(temp.constData());
    return done;
}
