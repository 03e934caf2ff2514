#pragma once
// The few POSIX file steps that the saves, the journal, the log and the PDF
// output share: an open descriptor that closes itself, writing every byte,
// a new file under a name nobody else has, and the folder's entry on disk.
//
// Every function leaves errno as the failing system call set it, so that a
// caller can put the system's reason into its own message.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <span>
#include <sys/types.h>
#include <sys/uio.h>

// Owns an open file descriptor and closes it exactly once: when it goes,
// when it is given another one, or by close(). Moving hands the descriptor
// on; release() gives it up without closing it.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    // An error of this close is not reported (errno stays as it was): use
    // close() where a written file's close can fail and must be told.
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return isOpen(); }
    // The descriptor, no longer owned: the caller closes it.
    int release() noexcept {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the descriptor held (not reporting an error, errno kept) and
    // takes fd.
    void reset(int fd = -1) noexcept;
    // The checked close: false with errno set when the system reports an
    // error (for a written file, a write the disk refused at the end). The
    // descriptor is given up either way; true when none was open.
    bool close() noexcept;

private:
    int m_fd = -1;
};

// Writes all size bytes at the file's position, again after a signal
// (EINTR) and after a short write. False when the system refuses (errno
// says why; ENOSPC where a write took nothing).
bool writeAll(int fd, const char *data, qint64 size);
inline bool writeAll(int fd, QByteArrayView data) { return writeAll(fd, data.data(), data.size()); }
// The same at offset, without moving the file's position (pwrite).
bool writeAllAt(int fd, const char *data, qint64 size, qint64 offset);
// All the pieces in order, as few writev calls as the kernel allows: on a
// file opened with O_APPEND, pieces the kernel takes at once land together.
// The pieces are used up on the way.
bool writeAll(int fd, std::span<iovec> pieces);

// Six random lower-case letters and digits: a name part that another file
// is unlikely to have.
QByteArray randomName();

// Gives take prefix + a name part + suffix until it takes one. take returns
// false with errno EEXIST for a name that is taken (then another name part
// is tried, up to tries names), false with any other errno to give up.
// False when no name was taken, errno saying why.
bool takeUniqueName(QByteArrayView prefix, QByteArrayView suffix,
                    const std::function<bool(const QByteArray &name)> &take, int tries = 100,
                    const std::function<QByteArray()> &namePart = randomName);

// A file that createUnique made; fd is not open when no name could be
// taken, and errno then says why (EEXIST when every name tried existed).
struct NewFile {
    FileDescriptor fd;
    QByteArray path; // native, as created
};
// Creates prefix + a name part + suffix exclusively (O_CREAT | O_EXCL,
// never through a link: no file of that name is ever opened or
// overwritten), with flags (O_RDWR or O_WRONLY and any extra ones) and
// mode (before the umask). A taken name means another name part, up to
// 100 tries (takeUniqueName); any other failure ends at once.
NewFile createUnique(QByteArrayView prefix, QByteArrayView suffix, int flags, mode_t mode,
                     const std::function<QByteArray()> &namePart = randomName);
// A new hidden file beside target, in its folder (".letter.txt.x7k2qa" for
// "letter.txt"), for a file that takes target's name once it is complete.
NewFile createBeside(QByteArrayView target, int flags, mode_t mode);

// The folder that holds path, without its last slash ("." for a bare name).
QByteArray folderOf(QByteArrayView path);
// Has the entries of path's folder on disk (a new name, a rename, a
// removal); a folder that cannot be opened or synced is left as it is.
void syncFolderOf(QByteArrayView path);
