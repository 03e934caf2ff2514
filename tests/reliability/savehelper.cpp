// Saves a document with the program's own file steps (backup copy, then
// the safe save) and kills itself at a chosen step of that save. A step is
// one call of a file-system function the save makes; writes are cut into
// pieces of a fixed size and each piece counts as a step, and a kill during
// a write comes after the first half of that piece is written. A save in place
// keeps a copy of the old text in $XDG_STATE_HOME/vornemo or beside the
// file, as the program does.
//   savehelper save PATH NEWTEXT KILLSTEP BACKUP [FAILAFTER]
//     KILLSTEP 0: never; prints "steps N" at the end, or "error TEXT".
//     FAILAFTER: writes to the file at PATH fail with EIO once that many
//     bytes went to it.
//   VORNEMO_HELPER_NO_UNNAMED_FILES=1: no O_TMPFILE, as on vfat.
// Every function below stands in front of the C library's own, so the
// counting sees the calls Qt makes inside QFile and QSaveFile.

#include "document/documentsave.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string_view>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t Piece = 96 * 1024;
bool armed = false;
long steps = 0;
long killAt = 0;

void step() {
    if (!armed)
        return;
    if (++steps == killAt)
        ::kill(::getpid(), SIGKILL);
}

// With VORNEMO_HELPER_NO_UNNAMED_FILES set, opening an unnamed file fails
// as on a file system that has none (vfat).
const bool noUnnamedFiles = std::getenv("VORNEMO_HELPER_NO_UNNAMED_FILES") != nullptr;

// The document file's writes fail once this many bytes went to it (-1:
// never), the writes that would put its old text back included.
long long failAfter = -1;
long long writtenToFile = 0;
struct stat document {};

bool isDocument(int fd) {
    struct stat st {};
    return failAfter >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == document.st_dev &&
           st.st_ino == document.st_ino;
}

bool writeFails(int fd, size_t size) {
    if (!isDocument(fd))
        return false;
    if (writtenToFile + (long long)size > failAfter) {
        errno = EIO;
        return true;
    }
    writtenToFile += (long long)size;
    return false;
}

template <typename F> F real(const char *name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {
ssize_t write(int fd, const void *data, size_t size) {
    static const auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (!armed)
        return next(fd, data, size);
    const size_t piece = size < Piece ? size : Piece;
    if (steps + 1 == killAt)
        next(fd, data, piece / 2);
    step();
    return next(fd, data, piece);
}

#define VORNEMO_PWRITE(name, offset_t)                                                             \
    ssize_t name(int fd, const void *data, size_t size, offset_t offset) {                         \
        static const auto next = real<ssize_t (*)(int, const void *, size_t, offset_t)>(#name);    \
        if (!armed)                                                                                \
            return next(fd, data, size, offset);                                                   \
        const size_t piece = size < Piece ? size : Piece;                                          \
        if (writeFails(fd, piece))                                                                 \
            return -1;                                                                             \
        if (steps + 1 == killAt)                                                                   \
            next(fd, data, piece / 2, offset);                                                     \
        step();                                                                                    \
        return next(fd, data, piece, offset);                                                      \
    }
VORNEMO_PWRITE(pwrite, off_t)
VORNEMO_PWRITE(pwrite64, off64_t)
#undef VORNEMO_PWRITE

ssize_t copy_file_range(int in, loff_t *inOffset, int out, loff_t *outOffset, size_t count,
                        unsigned flags) {
    static const auto next =
        real<ssize_t (*)(int, loff_t *, int, loff_t *, size_t, unsigned)>("copy_file_range");
    if (armed && writeFails(out, count))
        return -1;
    const ssize_t result = next(in, inOffset, out, outOffset, count, flags);
    step();
    return result;
}

#define VORNEMO_OPEN(name, params, args)                                                           \
    int name params {                                                                              \
        static const auto next = real<int(*) params>(#name);                                       \
        mode_t mode = 0;                                                                           \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                       \
            va_list list;                                                                          \
            va_start(list, flags);                                                                 \
            mode = mode_t(va_arg(list, int));                                                      \
            va_end(list);                                                                          \
        }                                                                                          \
        if (noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {                                  \
            errno = EOPNOTSUPP;                                                                    \
            return -1;                                                                             \
        }                                                                                          \
        const int fd = next args;                                                                  \
        step();                                                                                    \
        return fd;                                                                                 \
    }
VORNEMO_OPEN(open, (const char *path, int flags, ...), (path, flags, mode))
VORNEMO_OPEN(open64, (const char *path, int flags, ...), (path, flags, mode))
VORNEMO_OPEN(openat, (int dir, const char *path, int flags, ...), (dir, path, flags, mode))
VORNEMO_OPEN(openat64, (int dir, const char *path, int flags, ...), (dir, path, flags, mode))
#undef VORNEMO_OPEN

#define VORNEMO_STEP(ret, name, params, args)                                                      \
    ret name params {                                                                              \
        static const auto next = real<ret(*) params>(#name);                                       \
        const ret result = next args;                                                              \
        step();                                                                                    \
        return result;                                                                             \
    }
VORNEMO_STEP(int, close, (int fd), (fd))
VORNEMO_STEP(int, fsync, (int fd), (fd))
VORNEMO_STEP(int, fdatasync, (int fd), (fd))
VORNEMO_STEP(int, fchmod, (int fd, mode_t mode), (fd, mode))
VORNEMO_STEP(int, fchown, (int fd, uid_t uid, gid_t gid), (fd, uid, gid))
VORNEMO_STEP(int, ftruncate, (int fd, off_t size), (fd, size))
VORNEMO_STEP(int, ftruncate64, (int fd, off64_t size), (fd, size))
VORNEMO_STEP(int, rename, (const char *from, const char *to), (from, to))
VORNEMO_STEP(int, renameat2,
             (int fromDir, const char *from, int toDir, const char *to, unsigned flags),
             (fromDir, from, toDir, to, flags))
VORNEMO_STEP(int, link, (const char *from, const char *to), (from, to))
VORNEMO_STEP(int, linkat, (int fromDir, const char *from, int toDir, const char *to, int flags),
             (fromDir, from, toDir, to, flags))
VORNEMO_STEP(int, unlink, (const char *path), (path))
VORNEMO_STEP(ssize_t, sendfile, (int out, int in, off_t *offset, size_t count),
             (out, in, offset, count))
VORNEMO_STEP(int, fallocate, (int fd, int mode, off_t offset, off_t size), (fd, mode, offset, size))
VORNEMO_STEP(int, fallocate64, (int fd, int mode, off64_t offset, off64_t size),
             (fd, mode, offset, size))
VORNEMO_STEP(int, fsetxattr, (int fd, const char *name, const void *value, size_t size, int flags),
             (fd, name, value, size, flags))
VORNEMO_STEP(int, fremovexattr, (int fd, const char *name), (fd, name))
VORNEMO_STEP(int, mkdir, (const char *path, mode_t mode), (path, mode))
#undef VORNEMO_STEP
}

int main(int argc, char *argv[]) {
    if ((argc != 6 && argc != 7) || std::string_view(argv[1]) != "save") {
        std::fputs("usage: savehelper save PATH NEWTEXT KILLSTEP BACKUP [FAILAFTER]\n", stderr);
        return 2;
    }
    if (argc == 7) {
        failAfter = std::atoll(argv[6]);
        if (::stat(argv[2], &document) != 0)
            return 3;
    }
    const QString path = QFile::decodeName(argv[2]);
    QFile input(QFile::decodeName(argv[3]));
    if (!input.open(QIODevice::ReadOnly))
        return 3;
    const QByteArray text = input.readAll();
    input.close();
    killAt = std::atol(argv[4]);
    const bool backup = std::string_view(argv[5]) == "1";

    armed = true;
    try {
        saveDocumentFile(path, text, backup);
    } catch (const std::exception &error) {
        armed = false;
        std::printf("error %s\n", error.what());
        return 1;
    }
    armed = false;
    std::printf("steps %ld\n", steps);
    return 0;
}
