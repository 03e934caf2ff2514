#include "base/longpath.h"

#include <QByteArray>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {
// The folder to read the rest of path from, and that rest: at most
// PATH_MAX - 1 bytes, so that one call takes it. nullopt when a folder on
// the way cannot be entered.
struct Split {
    FileDescriptor folder; // not open: the current folder
    QByteArray rest;
};
std::optional<Split> split(QByteArrayView path) {
    Split out;
    qsizetype at = 0;
    if (path.size() >= PATH_MAX && path.startsWith('/')) {
        out.folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!out.folder)
            return std::nullopt;
        at = 1;
    }
    while (path.size() - at >= PATH_MAX) {
        // The last slash that keeps the piece short enough.
        const QByteArrayView window = path.sliced(at, PATH_MAX - 1);
        const qsizetype slash = window.lastIndexOf('/');
        if (slash <= 0) {
            errno = ENAMETOOLONG; // one name longer than any folder can hold
            return std::nullopt;
        }
        const QByteArray piece = window.first(slash).toByteArray();
        const int from = out.folder ? out.folder.get() : AT_FDCWD;
        FileDescriptor next(::openat(from, piece.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next)
            return std::nullopt;
        out.folder = std::move(next);
        at += slash + 1;
    }
    out.rest = path.sliced(at).toByteArray();
    if (out.rest.isEmpty())
        out.rest = ".";
    return out;
}
} // namespace

FileDescriptor openPath(QByteArrayView path, int flags) {
    if (path.size() < PATH_MAX)
        return FileDescriptor(::open(path.toByteArray().constData(), flags | O_CLOEXEC));
    const std::optional<Split> parts = split(path);
    if (!parts)
        return {};
    return FileDescriptor(::openat(parts->folder ? parts->folder.get() : AT_FDCWD,
                                   parts->rest.constData(), flags | O_CLOEXEC));
}

bool statPath(QByteArrayView path, struct stat &status, bool followLink) {
    const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    if (path.size() < PATH_MAX)
        return ::fstatat(AT_FDCWD, path.toByteArray().constData(), &status, flags) == 0;
    const std::optional<Split> parts = split(path);
    return parts && ::fstatat(parts->folder ? parts->folder.get() : AT_FDCWD,
                              parts->rest.constData(), &status, flags) == 0;
}
