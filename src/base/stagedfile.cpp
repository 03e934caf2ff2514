#include "base/stagedfile.h"

#include "base/nativepath.h"
#include "base/statefolder.h"

#include <QDir>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
constexpr QByteArrayView NotePrefix = "partial-";
constexpr QByteArrayView NoteSuffix = ".note";

// A new note in the state folder, locked, under a name that the start-up
// check reads: empty until the file's name goes into it.
FileDescriptor createNote(QByteArray &path) {
    const QString folder = stateFolder();
    if (!makePrivateFolder(folder))
        return {};
    const QByteArray prefix = nativePath(folder) + '/' + NotePrefix.toByteArray();
    for (int attempt = 0; attempt < 10; ++attempt) {
        NewFile made = createUnique(prefix, NoteSuffix, O_RDWR, 0600);
        if (!made.fd)
            return {};
        if (::flock(made.fd.get(), LOCK_EX) != 0) {
            ::unlink(made.path.constData());
            return {};
        }
        // A start that looked in before the lock may have taken the empty
        // note for one of a run that ended, and removed it.
        struct stat own {};
        if (::fstat(made.fd.get(), &own) == 0 && own.st_nlink > 0) {
            path = made.path;
            syncFolderOf(path);
            return std::move(made.fd);
        }
    }
    return {};
}

// The umask of this process, which only Linux's process status tells
// without changing it.
std::optional<mode_t> currentUmask() {
    const FileDescriptor status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (!status)
        return std::nullopt;
    QByteArray text(8192, Qt::Uninitialized);
    const ssize_t got = ::read(status.get(), text.data(), size_t(text.size()));
    text.truncate(qMax<ssize_t>(got, 0));
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("Umask:"))
            continue;
        bool ok = false;
        const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok)
            return mode_t(mask & 0777);
    }
    return std::nullopt;
}

std::optional<QByteArray> defaultAclOf(const QByteArray &folder) {
    static constexpr const char *Name = "system.posix_acl_default";
    for (;;) {
        const ssize_t size = ::getxattr(folder.constData(), Name, nullptr, 0);
        if (size <= 0)
            return std::nullopt;
        QByteArray acl(size, Qt::Uninitialized);
        const ssize_t got = ::getxattr(folder.constData(), Name, acl.data(), size_t(size));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got <= 0)
            return std::nullopt;
        acl.truncate(got);
        return acl;
    }
}

// The access ACL that a file made with mode gets from a folder's default
// ACL, as the kernel makes it: the owner, the other users and the mask (the
// owning group where there is no mask) keep only what mode grants them.
// The attribute is a 4-byte version and entries of a 2-byte tag, a 2-byte
// permission and a 4-byte id, little-endian.
bool maskAcl(QByteArray &acl, mode_t mode) {
    enum : quint16 { Owner = 0x01, OwningGroup = 0x04, Mask = 0x10, Others = 0x20 };
    constexpr qsizetype Entry = 8;
    if (acl.size() < 4 || (acl.size() - 4) % Entry != 0)
        return false;
    char *groupPerm = nullptr, *maskPerm = nullptr;
    const auto limit = [](char *perm, mode_t allowed) {
        qToLittleEndian<quint16>(qFromLittleEndian<quint16>(perm) & quint16(allowed & 7), perm);
    };
    for (qsizetype at = 4; at < acl.size(); at += Entry) {
        char *entry = acl.data() + at;
        switch (qFromLittleEndian<quint16>(entry)) {
        case Owner:
            limit(entry + 2, mode >> 6);
            break;
        case Others:
            limit(entry + 2, mode);
            break;
        case OwningGroup:
            groupPerm = entry + 2;
            break;
        case Mask:
            maskPerm = entry + 2;
            break;
        default:
            break;
        }
    }
    if (char *group = maskPerm ? maskPerm : groupPerm)
        limit(group, mode >> 3);
    return true;
}

bool notBefore(const timespec &a, const timespec &b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// Whether the file now at a note's name is the one the note was written
// for: the same device and inode, or, where the file was made before they
// could be noted, an empty file made after the note.
bool isTheNotedFile(const struct stat &now, const QList<QByteArray> &fields,
                    const struct stat &note) {
    if (!S_ISREG(now.st_mode))
        return false;
    bool device = false, inode = false;
    const quint64 dev = fields[1].toULongLong(&device);
    const quint64 ino = fields[2].toULongLong(&inode);
    if (device && inode)
        return quint64(now.st_dev) == dev && quint64(now.st_ino) == ino;
    return fields[1].isEmpty() && now.st_size == 0 && notBefore(now.st_ctim, note.st_mtim);
}
} // namespace

StagedFile::StagedFile(QByteArrayView target, int flags) : m_target(target.toByteArray()) {
    m_note = createNote(m_notePath);
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray prefix = m_target.first(slash + 1) + '.' + m_target.sliced(slash + 1) + '.';

    // A file without a name first: the note has its name and identity
    // before the name exists, so no moment leaves a file the note misses.
    FileDescriptor unnamed(
        ::open(folderOf(m_target).constData(), O_TMPFILE | flags | O_CLOEXEC, 0600));
    struct stat identity {};
    if (unnamed && ::fstat(unnamed.get(), &identity) == 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed.get());
        const auto link = [&](const QByteArray &name) {
            if (m_note && !writeNote(name, &identity))
                dropNote();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                         AT_SYMLINK_FOLLOW) != 0)
                return false;
            m_path = name;
            return true;
        };
        if (takeUniqueName(prefix, {}, link)) {
            m_fd = std::move(unnamed);
            return;
        }
    }
    // Where the file system has no unnamed files (or /proc is missing): the
    // name is noted first, the identity as soon as the file exists.
    const auto create = [&](const QByteArray &name) {
        if (m_note && !writeNote(name, nullptr))
            dropNote();
        m_fd.reset(
            ::open(name.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!m_fd)
            return false;
        m_path = name;
        struct stat made {};
        if (m_note && (::fstat(m_fd.get(), &made) != 0 || !writeNote(name, &made)))
            dropNote();
        return true;
    };
    if (!takeUniqueName(prefix, {}, create)) {
        const int error = errno;
        dropNote();
        errno = error;
    }
}

bool StagedFile::writeNote(const QByteArray &path, const struct stat *identity) {
    QByteArray text = nativePath(absolutePath(pathFromNative(path))) + '\0';
    if (identity)
        text += QByteArray::number(quint64(identity->st_dev)) + '\0' +
                QByteArray::number(quint64(identity->st_ino));
    else
        text += '\0';
    text += '\0';
    // Written over the note, never emptied first: a note cut short names
    // nothing, but it is never blank while the file exists.
    const int fd = m_note.get();
    return writeAllAt(fd, text.constData(), text.size(), 0) && ::ftruncate(fd, text.size()) == 0 &&
           ::fdatasync(fd) == 0;
}

void StagedFile::dropNote() {
    const int error = errno;
    if (!m_notePath.isEmpty())
        ::unlink(m_notePath.constData());
    m_notePath.clear();
    m_note.reset();
    errno = error;
}

bool StagedFile::takeNewFileMode() {
    if (std::optional<QByteArray> acl = defaultAclOf(folderOf(m_path))) {
        return maskAcl(*acl, 0666) && ::fsetxattr(handle(), "system.posix_acl_access",
                                                  acl->constData(), size_t(acl->size()), 0) == 0;
    }
    const std::optional<mode_t> umask = currentUmask();
    return umask && ::fchmod(handle(), 0666 & ~*umask) == 0;
}

int StagedFile::commit() {
    if (::fsync(handle()) != 0 || !m_fd.close() ||
        ::rename(m_path.constData(), m_target.constData()) != 0) {
        const int error = errno ? errno : EIO;
        cancel();
        return error;
    }
    m_path.clear();
    syncFolderOf(m_target);
    // Only once the new name is on disk: until then a start must still find
    // the file if the rename is lost.
    dropNote();
    return 0;
}

void StagedFile::cancel() {
    m_fd.reset();
    if (!m_path.isEmpty())
        ::unlink(m_path.constData());
    m_path.clear();
    dropNote();
}

QList<UnremovedFile> removeUnfinishedFiles() {
    QList<UnremovedFile> unremoved;
    const QString folder = stateFolder();
    const QStringList names = QDir(folder).entryList(
        {QString::fromLatin1(NotePrefix) + QLatin1Char('*') + QString::fromLatin1(NoteSuffix)},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QByteArray notePath = nativePath(folder + QLatin1Char('/') + name);
        // Not through a link, and not waiting: only a file of ours is a note.
        const FileDescriptor note(
            ::open(notePath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat own {};
        if (!note || ::fstat(note.get(), &own) != 0 || !S_ISREG(own.st_mode))
            continue;
        // A run that is still going holds its note locked.
        if (::flock(note.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        QByteArray text(16 * 1024, Qt::Uninitialized);
        const ssize_t got = ::pread(note.get(), text.data(), size_t(text.size()), 0);
        text.truncate(qMax<ssize_t>(got, 0));
        const QList<QByteArray> fields = text.split('\0');
        // A note without a whole name was left before its file was made.
        if (fields.size() >= 4 && fields[0].startsWith('/')) {
            const QByteArray &path = fields[0];
            struct stat now {};
            if (::lstat(path.constData(), &now) != 0) {
                if (errno != ENOENT && errno != ENOTDIR)
                    unremoved.append({pathFromNative(path), errno});
            } else if (isTheNotedFile(now, fields, own) && ::unlink(path.constData()) != 0) {
                unremoved.append({pathFromNative(path), errno});
            }
        }
        ::unlink(notePath.constData());
    }
    return unremoved;
}
