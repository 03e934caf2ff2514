#include "document/safetycopy.h"

#include "base/filecontent.h"
#include "base/nativepath.h"
#include "base/platformerror.h"

#include <QDir>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 Block = 1 << 20;

QByteArray native(const QString &path) { return nativePath(path); }

// The folder part of an absolute path, without the last slash.
QString folderOf(const QString &path) {
    return path.left(qMax<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 1));
}

PlatformError noCopy(const QString &path) {
    return PlatformError(
        QStringLiteral("Cannot make a safety copy of %1. The file was not changed.").arg(path));
}

bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset) {
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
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
int createRecord(const QString &folder, const QString &file, const QString &copy,
                 const QByteArray &newSize, const QByteArray &newHash, QString &name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString tag = folder + QLatin1Char('/') + randomTag();
        const QByteArray fresh = native(tag + QStringLiteral(".new"));
        const int fd =
            ::open(fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        name = tag + QStringLiteral(".record");
        if (::flock(fd, LOCK_EX) == 0 && writeRecord(fd, file, copy, newSize, newHash) &&
            ::rename(fresh.constData(), native(name).constData()) == 0)
            return fd;
        ::unlink(fresh.constData());
        ::close(fd);
        return -1;
    }
    return -1;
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

QString randomTag() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(36)]);
    return tag;
}

bool makePrivateFolder(const QString &path) {
    const QByteArray folder = native(path);
    for (qsizetype slash = folder.indexOf('/', 1); slash >= 0;
         slash = folder.indexOf('/', slash + 1))
        ::mkdir(folder.left(slash).constData(), 0700);
    ::mkdir(folder.constData(), 0700);
    // Never a folder of someone else, nor a link to one.
    struct stat st {};
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

QString stateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/vornemo");
}

SafetyCopy::SafetyCopy(int fd, qint64 size, const QString &path, QByteArrayView newBytes)
    : m_size(size), m_newSize(QByteArray::number(newBytes.size())),
      m_newHash(QByteArray::number(contentHash(newBytes), 16)) {
    const QString file = absolutePath(path);
    const QString fileName = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const QString state = stateFolder();
    if (!makePrivateFolder(state))
        throw noCopy(path);
    const QString prefixes[] = {folderOf(file) + QStringLiteral("/.") + fileName,
                                state + QLatin1Char('/') + fileName};
    for (const QString &prefix : prefixes) {
        QString name = prefix + QStringLiteral(".safety-") + randomTag();
        if (m_record < 0)
            m_record = createRecord(state, file, name, m_newSize, m_newHash, m_recordPath);
        else if (!writeRecord(m_record, file, name, m_newSize, m_newHash))
            break;
        if (m_record < 0)
            break;
        // An unnamed file takes the name only once it is complete; where the
        // file system has no unnamed files, a ".part" name is used meanwhile.
        const QByteArray folder = native(folderOf(prefix));
        QByteArray part;
        int copy = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (copy < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            part = native(name + QStringLiteral(".part"));
            copy =
                ::open(part.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        }
        if (copy < 0)
            continue;
        bool done = reserve(copy, size) && copyBytes(fd, copy, size) && ::fsync(copy) == 0;
        bool linked = false;
        for (int attempt = 0; done && !linked && attempt < 10; ++attempt) {
            const QByteArray target = native(name);
            const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(copy);
            linked = part.isEmpty() ? ::linkat(AT_FDCWD, unnamed.constData(), AT_FDCWD,
                                               target.constData(), AT_SYMLINK_FOLLOW) == 0
                                    : ::link(part.constData(), target.constData()) == 0;
            if (!linked && errno == EEXIST) {
                name = prefix + QStringLiteral(".safety-") + randomTag();
                done = writeRecord(m_record, file, name, m_newSize, m_newHash);
            } else if (!linked) {
                done = false;
            }
        }
        if (!part.isEmpty())
            ::unlink(part.constData());
        if (linked) {
            m_fd = copy;
            m_path = name;
            return;
        }
        ::close(copy);
    }
    if (m_record >= 0) {
        ::unlink(native(m_recordPath).constData());
        ::close(m_record);
    }
    throw noCopy(path);
}

SafetyCopy::~SafetyCopy() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_record >= 0)
        ::close(m_record);
}

bool SafetyCopy::restoreInto(int fd) const {
    return copyBytes(m_fd, fd, m_size) && ::ftruncate(fd, m_size) == 0 && ::fsync(fd) == 0;
}

void SafetyCopy::discard() {
    // The record goes first: without it no start names the copy.
    ::unlink(native(m_recordPath).constData());
    syncFolderOf(m_recordPath);
    ::unlink(native(m_path).constData());
    syncFolderOf(m_path);
    ::close(m_fd);
    ::close(m_record);
    m_fd = m_record = -1;
}

void syncFolderOf(const QString &name) {
    const int dir = ::open(native(folderOf(name)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

QList<LeftoverCopy> leftoverSafetyCopies() {
    QList<LeftoverCopy> found;
    const QDir folder(stateFolder());
    const QStringList names = folder.entryList(
        {QStringLiteral("*.record"), QStringLiteral("*.new")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString recordPath = folder.filePath(name);
        // Non-blocking and not through a link: only a file of ours is a record.
        const int fd =
            ::open(native(recordPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat own {};
        if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode)) {
            ::close(fd);
            continue;
        }
        // A save that is still running holds its record locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray text(64 * 1024, Qt::Uninitialized);
        const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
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
        ::close(fd);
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
