/*
 * Gathers the retry, naming and errno rules around a few POSIX calls. The write functions each
 * pass a lambda making one system call to writeUntilDone, which repeats it until all bytes are
 * taken. createUnique passes an exclusive open to takeUniqueName, which picks another name while
 * names are taken, and createBeside only builds its prefix.
 */
#include "base/posixfile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

void FileDescriptor::reset(int fd) noexcept {
    // Being given the descriptor already held must not close it. errno is restored because the
    // caller may have just failed an open whose reason it still needs.
    if (m_fd >= 0 && m_fd != fd) {
        const int saved = errno;
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

bool FileDescriptor::close() noexcept {
    if (m_fd < 0)
        return true;
    // Linux gives the descriptor up even when close fails, EINTR included:
    // closing it again could close a descriptor another thread just got.
    return ::close(release()) == 0;
}

namespace {
// Calls write(done) until size bytes are written: write writes from byte
// done on and returns what write(2) returns.
template <typename Write> bool writeUntilDone(qint64 size, const Write &write) {
    for (qint64 done = 0; done < size;) {
        const ssize_t n = write(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            // A write of nothing sets no errno and would repeat forever, so it is made an error
            // here.
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}
} // namespace

bool writeAll(int fd, const char *data, qint64 size) {
    return writeUntilDone(size, [&](qint64 done) {
        return ::write(fd, data + done, size_t(qMin<qint64>(size - done, SSIZE_MAX)));
    });
}

bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset) {
    return writeUntilDone(size, [&](qint64 done) {
        return ::pwrite(fd, data + done, size_t(qMin<qint64>(size - done, SSIZE_MAX)),
                        off_t(offset + done));
    });
}

bool writeAll(int fd, std::span<iovec> pieces) {
    qint64 size = 0;
    for (const iovec &piece : pieces)
        size += qint64(piece.iov_len);
    // first lives outside the lambda and the pieces shrink in place, so they record the progress
    // between calls and done is not needed.
    size_t first = 0;
    return writeUntilDone(size, [&](qint64) {
        // Empty pieces are skipped, or a batch of nothing else would return 0 and be taken for a
        // full disk.
        while (first < pieces.size() && pieces[first].iov_len == 0)
            ++first;
        // writev refuses more than IOV_MAX pieces at once; the rest go in later calls.
        const int count = int(qMin<size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd, pieces.data() + first, count);
        // What the kernel took comes off the front of the pieces.
        for (ssize_t left = qMax<ssize_t>(n, 0); left > 0; ++first) {
            iovec &piece = pieces[first];
            const size_t used = qMin<size_t>(size_t(left), piece.iov_len);
            piece.iov_base = static_cast<char *>(piece.iov_base) + used;
            piece.iov_len -= used;
            left -= ssize_t(used);
            if (piece.iov_len > 0)
                break;
        }
        return n;
    });
}

QByteArray randomName() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name(6, Qt::Uninitialized);
    for (char &c : name)
        c = letters[QRandomGenerator::global()->bounded(36)];
    return name;
}

bool takeUniqueName(QByteArrayView prefix, QByteArrayView suffix,
                    const std::function<bool(const QByteArray &name)> &take, int tries,
                    const std::function<QByteArray()> &namePart) {
    for (int attempt = 0; attempt < tries; ++attempt) {
        const QByteArray name = prefix.toByteArray() + namePart() + suffix.toByteArray();
        if (take(name))
            return true;
        // Only a taken name is worth another try. When the tries run out, errno is still EEXIST
        // from the last one.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

NewFile createUnique(QByteArrayView prefix, QByteArrayView suffix, int flags, mode_t mode,
                     const std::function<QByteArray()> &namePart) {
    NewFile made;
    const auto create = [&](const QByteArray &name) {
        // The path is set before the open, so after a failure it holds the last name tried; fd
        // tells whether a file was made.
        made.path = name;
        made.fd.reset(
            ::open(name.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        return made.fd.isOpen();
    };
    takeUniqueName(prefix, suffix, create, 100, namePart);
    return made;
}

NewFile createBeside(QByteArrayView target, int flags, mode_t mode) {
    // Without a slash the index is -1, so the folder part is empty and the whole target is the
    // name; docs/a.txt gives the prefix docs/.a.txt. with its closing dot.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray prefix =
        target.first(slash + 1).toByteArray() + '.' + target.sliced(slash + 1).toByteArray() + '.';
    return createUnique(prefix, {}, flags, mode);
}

QByteArray folderOf(QByteArrayView path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    // At least one character is kept, so /x gives / and /a/b gives /a.
    return path.first(qMax<qsizetype>(slash, 1)).toByteArray();
}

void syncFolderOf(QByteArrayView path) {
    const FileDescriptor folder(
        ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.get());
}
