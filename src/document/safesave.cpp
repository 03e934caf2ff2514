#include "document/safesave.h"

#include "base/nativepath.h"
#include "base/platformerror.h"
#include "base/posixfile.h"
#include "base/stagedfile.h"
#include "document/safetycopy.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
constexpr qint64 Block = 4 << 20;

// The system's reason goes after the message's own text, as Linux
// programs say it: "Cannot create file x: Permission denied".
QString withReason(const QString &text, int error) {
    return error ? text + QStringLiteral(": ") + QString::fromLocal8Bit(::strerror(error)) : text;
}
PlatformError cannotCreate(const QString &path, int error) {
    return PlatformError(withReason(QStringLiteral("Cannot create file %1").arg(path), error));
}
PlatformError failedToSave(int error) {
    return PlatformError(withReason(QStringLiteral("Failed to Save Stream"), error));
}
PlatformError failedToSave(int error, const QString &outcome) {
    return PlatformError(withReason(QStringLiteral("Failed to Save Stream"), error) +
                         QStringLiteral(". ") + outcome);
}

bool inOurGroups(gid_t gid) {
    if (gid == getegid())
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == gid)
            return true;
    return false;
}

// Whether a new file of ours can be given the old file's owner and group.
bool canKeepOwner(const struct stat &old) {
    if (geteuid() == 0)
        return true;
    return old.st_uid == geteuid() && inOurGroups(old.st_gid);
}

template <typename Out>
void writeBlocks(Out &out, QByteArrayView data, const FileProgress &progress, const auto &fail) {
    const qint64 total = data.size();
    if (progress)
        progress(0, total);
    for (qint64 done = 0; done < total;) {
        const qint64 n = qMin(Block, total - done);
        if (out.write(data.data() + done, n) != n)
            fail();
        done += n;
        if (progress)
            progress(done, total);
    }
}

// The names of a file's extended attributes; empty where the file system
// has none, nullopt when they cannot be read.
template <typename List> std::optional<QList<QByteArray>> attributeNames(const List &list) {
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional(QList<QByteArray>()) : std::nullopt;
        QByteArray names(size, Qt::Uninitialized);
        const ssize_t got = list(names.data(), size_t(size));
        if (got < 0 && errno == ERANGE)
            continue; // more names came meanwhile
        if (got < 0)
            return std::nullopt;
        names.truncate(got);
        QList<QByteArray> result = names.split('\0');
        result.removeAll(QByteArray());
        return result;
    }
}

template <typename Get> std::optional<QByteArray> attributeValue(const Get &get) {
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t got = get(value.data(), size_t(size));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return std::nullopt;
        value.truncate(got);
        return value;
    }
}

// Gives the new file exactly the extended attributes of the old one (POSIX
// ACLs are among them); false when one of them cannot be copied.
bool copyAttributes(const QByteArray &from, int to) {
    const auto names =
        attributeNames([&](char *b, size_t n) { return ::listxattr(from.constData(), b, n); });
    const auto present = attributeNames([&](char *b, size_t n) { return ::flistxattr(to, b, n); });
    if (!names || !present)
        return false;
    for (const QByteArray &name : *names) {
        const auto value = attributeValue([&](void *b, size_t n) {
            return ::getxattr(from.constData(), name.constData(), b, n);
        });
        if (!value) {
            if (errno == ENODATA)
                continue; // removed meanwhile
            return false;
        }
        const auto current = attributeValue(
            [&](void *b, size_t n) { return ::fgetxattr(to, name.constData(), b, n); });
        if (current == value)
            continue;
        if (::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return false;
    }
    // What the new file took from its folder (a default ACL) but the old one
    // did not have.
    for (const QByteArray &name : *present)
        if (!names->contains(name) && ::fremovexattr(to, name.constData()) != 0 && errno != ENODATA)
            return false;
    return true;
}

// Writes the data at the start of the file, block by block for the progress.
bool writeAllFromStart(int fd, QByteArrayView data, const FileProgress &progress) {
    const qint64 total = data.size();
    if (progress)
        progress(0, total);
    for (qint64 done = 0; done < total;) {
        const qint64 n = qMin(Block, total - done);
        if (!writeAllAt(fd, data.data() + done, n, done))
            return false;
        done += n;
        if (progress)
            progress(done, total);
    }
    return true;
}

// Writes size bytes at the file's position: size, or -1 on failure.
qint64 writeFully(int fd, const char *data, qint64 size) {
    return writeAll(fd, data, size) ? size : -1;
}

// A new file beside the target that takes the target's name only when it
// is complete (commit); until then, and when it is cancelled, the old file
// is as it was, and nobody but its owner can read the new one. Works on the
// native name, so names that are not UTF-8 are kept.
class ReplacementFile : public StagedFile {
public:
    explicit ReplacementFile(const QByteArray &target) : StagedFile(target, O_RDWR) {}
    qint64 write(const char *data, qint64 size) { return writeFully(handle(), data, size); }
};

// Gives back blocks reserved past the old end of the file.
void releaseReserve(int fd, qint64 size, qint64 reserved) {
    if (reserved > size)
        ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, size, reserved - size);
    ::ftruncate(fd, size);
}

// Rewrites the file itself: its links, owner and attributes stay. A complete
// copy of the old bytes is made first and dropped only once the new bytes
// are on disk.
void writeInPlace(const QString &path, const QString &target, QByteArrayView data,
                  const FileProgress &progress) {
    const FileDescriptor file(::open(nativePath(target).constData(), O_RDWR | O_CLOEXEC));
    if (!file)
        throw cannotCreate(path, errno);
    const int fd = file.get();
    struct stat old {};
    if (::fstat(fd, &old) != 0)
        throw cannotCreate(path, errno);
    SafetyCopy copy(fd, old.st_size, target, data);
    // Room for the whole new text before a byte of the old one is touched.
    const qint64 size = data.size();
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        const int error = errno;
        releaseReserve(fd, old.st_size, size);
        copy.discard();
        throw failedToSave(error, QStringLiteral("The file was not changed."));
    }
    if (writeAllFromStart(fd, data, progress) &&
        (size >= old.st_size || ::ftruncate(fd, size) == 0) && ::fsync(fd) == 0) {
        copy.discard();
        return;
    }
    const int error = errno;
    if (copy.restoreInto(fd)) {
        releaseReserve(fd, old.st_size, size);
        copy.discard();
        throw failedToSave(error, QStringLiteral("The old text was put back."));
    }
    // The copy and its record stay, so the next start points to it again.
    throw failedToSave(
        error, QStringLiteral("The file may be damaged; its old text is in %1").arg(copy.path()));
}
} // namespace

QString followLinks(const QString &path) {
    QString current = path;
    for (int depth = 0; depth < 40; ++depth) {
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n =
            ::readlink(nativePath(current).constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return current;
        target.truncate(n);
        // A relative target is read from the link's own folder.
        QString next = pathFromNative(target);
        if (!next.startsWith(QLatin1Char('/'))) {
            const QString link = absolutePath(current);
            next = link.left(link.lastIndexOf(QLatin1Char('/')) + 1) + next;
        }
        current = next;
    }
    return current;
}

SaveMethod saveMethodFor(const QString &path) {
    const QByteArray target = nativePath(followLinks(path));
    struct stat old {};
    if (::stat(target.constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return SaveMethod::Replace;
    return (old.st_nlink > 1 || !canKeepOwner(old)) ? SaveMethod::InPlace : SaveMethod::Replace;
}

void saveFileSafely(const QString &path, QByteArrayView data, const FileProgress &progress) {
    const QString target = followLinks(path);
    const QByteArray native = nativePath(target);
    struct stat old {};
    const bool found = ::stat(native.constData(), &old) == 0;
    if (found && S_ISDIR(old.st_mode))
        throw cannotCreate(path, EISDIR);
    const bool exists = found && S_ISREG(old.st_mode);
    // A file we may not write is not replaced behind its back.
    if (found && ::access(native.constData(), W_OK) != 0)
        throw cannotCreate(path, errno);

    // A device or pipe is written to, never replaced by a plain file.
    if (found && !exists) {
        const FileDescriptor device(::open(native.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (!device)
            throw cannotCreate(path, errno);
        struct Device {
            int fd;
            qint64 write(const char *data, qint64 size) const { return writeFully(fd, data, size); }
        } out{device.get()};
        writeBlocks(out, data, progress, [] { throw failedToSave(errno); });
        return;
    }
    if (exists && saveMethodFor(target) == SaveMethod::InPlace)
        return writeInPlace(path, target, data, progress);

    ReplacementFile out(native);
    if (!out.isOpen()) {
        const int error = errno;
        // A folder that cannot take the temporary file.
        if (exists)
            return writeInPlace(path, target, data, progress);
        throw cannotCreate(path, error);
    }
    // Owner first: changing it may clear the set-id bits that chmod restores.
    if (exists && ::fchown(out.handle(), old.st_uid, old.st_gid) != 0 && geteuid() == 0) {
        const int error = errno;
        out.cancel();
        throw cannotCreate(path, error);
    }
    writeBlocks(out, data, progress, [&out] {
        const int error = errno;
        out.cancel();
        throw failedToSave(error);
    });
    // Attributes and mode after the last write, just before the file takes
    // the name: writing clears file capabilities and, for most users, the
    // set-id bits, and until now nobody but us may read the new text.
    if (exists) {
        if (!copyAttributes(native, out.handle())) {
            out.cancel();
            return writeInPlace(path, target, data, progress);
        }
        ::fchmod(out.handle(), old.st_mode & 07777);
    } else {
        out.takeNewFileMode();
    }
    if (const int error = out.commit())
        throw failedToSave(error);
}
