#include "document/safetycopy.h"

#include "base/filecontent.h"
#include "base/nativepath.h"
#include "base/platformerror.h"
#include "base/posixfile.h"
#include "base/statefolder.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr qint64 Block = 1 << 20;

QByteArray native(const QString &path) { return nativePath(path); }

// The folder part of an absolute path, without the last slash.
QString folderName(const QString &path) {
    return path.left(qMax<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

PlatformError noCopy(const QString &path) {
    return PlatformError(
        QStringLiteral("Cannot make a safety copy of %1. The file was not changed.").arg(path));
}

// Copies the first size bytes of from into to, both from offset 0; in the
// kernel where it can, by reading and writing where it cannot.
bool copyBytes(int from, int to, qint64 size) {
    loff_t in = 0, out = 0;
    while (in < size) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(size - in), 0);
        if (n > 0)
            continue;
        if (n == 0)
            return false; // the file is shorter than it was
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            return false;
        QByteArray block(int(qMin(Block, size)), Qt::Uninitialized);
        while (in < size) {
            const ssize_t got =
                ::pread(from, block.data(), size_t(qMin<qint64>(block.size(), size - in)), in);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || !writeAllAt(to, block.constData(), got, in))
                return false;
            in += got;
        }
    }
    return true;
}

// Room for size bytes, so that a full disk stops the copy before it starts.
bool reserve(int fd, qint64 size) {
    return size == 0 || ::fallocate(fd, 0, 0, size) == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
}

// The file's name, the copy's name, then the size and hash of the bytes
// being written, each ended by a zero byte.
bool writeRecord(int fd, const QString &file, const QString &copy, const QByteArray &newSize,
                 const QByteArray &newHash) {
    const QByteArray text =
        native(file) + '\0' + native(copy) + '\0' + newSize + '\0' + newHash + '\0';
    return ::ftruncate(fd, 0) == 0 && writeAllAt(fd, text.constData(), text.size(), 0) &&
           ::fsync(fd) == 0;
}

// A locked record under a name the start-up check does not read until it is
// complete.
FileDescriptor createRecord(const QString &folder, const QString &file, const QString &copy,
                            const QByteArray &newSize, const QByteArray &newHash, QString &name) {
    static constexpr QByteArrayView Fresh = ".new";
    NewFile fresh = createUnique(native(folder + QLatin1Char('/')), Fresh, O_RDWR, 0600);
    if (!fresh.fd)
        return {};
    name = pathFromNative(fresh.path.chopped(Fresh.size())) + QStringLiteral(".record");
    const int fd = fresh.fd.get();
    if (::flock(fd, LOCK_EX) == 0 && writeRecord(fd, file, copy, newSize, newHash) &&
        ::rename(fresh.path.constData(), native(name).constData()) == 0)
        return std::move(fresh.fd);
    ::unlink(fresh.path.constData());
    return {};
}
// Whether the file of a record holds the bytes its save wrote, or still
// the old ones of the copy: then the copy keeps nothing the file lacks.
bool saveEnded(const QList<QByteArray> &fields) {
    const std::optional<QByteArray> file = readRegularFile(fields[0]);
    if (!file)
        return false;
    bool sized = false, hashed = false;
    const qint64 newSize = fields.size() > 3 ? fields[2].toLongLong(&sized) : -1;
    const quint64 newHash = fields.size() > 3 ? fields[3].toULongLong(&hashed, 16) : 0;
    if (sized && hashed && file->size() == newSize && contentHash(*file) == newHash)
        return true;
    const std::optional<QByteArray> copy = readRegularFile(fields[1], true);
    return copy && *copy == *file;
}
} // namespace

SafetyCopy::SafetyCopy(int fd, qint64 size, const QString &path, QByteArrayView newBytes)
    : m_size(size), m_newSize(QByteArray::number(newBytes.size())),
      m_newHash(QByteArray::number(contentHash(newBytes), 16)) {
    const QString file = absolutePath(path);
    const QString fileName = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const QString state = stateFolder();
    if (!makePrivateFolder(state))
        throw noCopy(path);
    const QString prefixes[] = {folderName(file) + QStringLiteral("/.") + fileName,
                                state + QLatin1Char('/') + fileName};
    for (const QString &prefix : prefixes) {
        const QByteArray namePrefix = native(prefix + QStringLiteral(".safety-"));
        QByteArray tag = randomName();
        QString name = pathFromNative(namePrefix + tag);
        if (!m_record)
            m_record = createRecord(state, file, name, m_newSize, m_newHash, m_recordPath);
        else if (!writeRecord(m_record.get(), file, name, m_newSize, m_newHash))
            break;
        if (!m_record)
            break;
        // An unnamed file takes the name only once it is complete; where the
        // file system has no unnamed files, a ".part" name is used meanwhile.
        const QByteArray folder = native(folderName(prefix));
        QByteArray part;
        FileDescriptor copy(::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!copy && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            part = native(name + QStringLiteral(".part"));
            copy.reset(
                ::open(part.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        }
        if (!copy)
            continue;
        bool done = reserve(copy.get(), size) && copyBytes(fd, copy.get(), size) &&
                    ::fsync(copy.get()) == 0;
        // The complete copy takes its name; when another file has it, the
        // record names the next name before the copy takes that one.
        const auto link = [&](const QByteArray &target) {
            if (target != native(name)) {
                name = pathFromNative(target);
                if (!writeRecord(m_record.get(), file, name, m_newSize, m_newHash))
                    return false;
            }
            const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(copy.get());
            return part.isEmpty() ? ::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD,
                                             target.constData(), AT_SYMLINK_FOLLOW) == 0
                                  : ::link(part.constData(), target.constData()) == 0;
        };
        // The name part first tried is the one the record already holds.
        const auto nameParts = [&tag] { return std::exchange(tag, randomName()); };
        const bool linked = done && takeUniqueName(namePrefix, {}, link, 10, nameParts);
        if (!part.isEmpty())
            ::unlink(part.constData());
        if (linked) {
            m_fd = std::move(copy);
            m_path = name;
            return;
        }
    }
    if (m_record) {
        ::unlink(native(m_recordPath).constData());
        m_record.reset();
    }
    throw noCopy(path);
}

// The descriptors close with their owners; the copy and record stay.
SafetyCopy::~SafetyCopy() = default;

bool SafetyCopy::restoreInto(int fd) const {
    return copyBytes(m_fd.get(), fd, m_size) && ::ftruncate(fd, m_size) == 0 && ::fsync(fd) == 0;
}

void SafetyCopy::discard() {
    // The record goes first: without it no start names the copy.
    const QByteArray record = native(m_recordPath), copy = native(m_path);
    ::unlink(record.constData());
    syncFolderOf(record);
    ::unlink(copy.constData());
    syncFolderOf(copy);
    m_fd.reset();
    m_record.reset();
}

QList<LeftoverCopy> leftoverSafetyCopies() {
    QList<LeftoverCopy> found;
    const QDir folder(stateFolder());
    const QStringList names = folder.entryList(
        {QStringLiteral("*.record"), QStringLiteral("*.new")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString recordPath = folder.filePath(name);
        // Non-blocking and not through a link: only a file of ours is a record.
        const FileDescriptor fd(
            ::open(native(recordPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd)
            continue;
        struct stat own {};
        if (::fstat(fd.get(), &own) != 0 || !S_ISREG(own.st_mode))
            continue;
        // A save that is still running holds its record locked.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        QByteArray text(64 * 1024, Qt::Uninitialized);
        const ssize_t got = ::pread(fd.get(), text.data(), size_t(text.size()), 0);
        text.truncate(qMax<ssize_t>(got, 0));
        const QList<QByteArray> fields = text.split('\0');
        struct stat st {};
        if (name.endsWith(QStringLiteral(".record")) && fields.size() >= 2 &&
            !fields[1].isEmpty() && ::lstat(fields[1].constData(), &st) == 0 &&
            S_ISREG(st.st_mode)) {
            const LeftoverCopy leftover{pathFromNative(fields[0]), pathFromNative(fields[1]),
                                        recordPath};
            if (saveEnded(fields))
                deleteLeftoverCopy(leftover);
            else
                found.append(leftover);
        } else {
            // The save ended before its copy was complete or after it was
            // dropped: nothing to tell.
            if (fields.size() >= 2 && !fields[1].isEmpty())
                ::unlink(QByteArray(fields[1] + ".part").constData());
            ::unlink(native(recordPath).constData());
        }
    }
    return found;
}

void forgetLeftoverCopy(const LeftoverCopy &leftover) {
    ::unlink(native(leftover.record).constData());
}

void deleteLeftoverCopy(const LeftoverCopy &leftover) {
    ::unlink(native(leftover.copy).constData());
    ::unlink(native(leftover.record).constData());
}
