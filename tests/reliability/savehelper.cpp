// Saves a document the way the program does (backup copy, then the safe
// save) and kills itself at a chosen step of that save. A step is one call
// of a file-system function the save makes; writes are cut into pieces of a
// fixed size and each piece counts as a step, and a kill during a write
// comes after the first half of that piece is written.
//   savehelper save PATH NEWTEXT KILLSTEP BACKUP   KILLSTEP 0: never;
//                                                 prints "steps N" at the end
// Every function below stands in front of the C library's own, so the
// counting sees the calls Qt makes inside QFile and QSaveFile.

#include "document/backupname.h"
#include "document/safesave.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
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

int open64(const char *path, int flags, ...) {
    static const auto next = real<int (*)(const char *, int, ...)>("open64");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    const int fd = next(path, flags, mode);
    step();
    return fd;
}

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
VORNEMO_STEP(int, renameat2, (int fromDir, const char *from, int toDir, const char *to, unsigned flags),
             (fromDir, from, toDir, to, flags))
VORNEMO_STEP(int, link, (const char *from, const char *to), (from, to))
VORNEMO_STEP(int, linkat, (int fromDir, const char *from, int toDir, const char *to, int flags),
             (fromDir, from, toDir, to, flags))
VORNEMO_STEP(int, unlink, (const char *path), (path))
VORNEMO_STEP(ssize_t, sendfile, (int out, int in, off_t *offset, size_t count), (out, in, offset, count))
#undef VORNEMO_STEP
}

int main(int argc, char *argv[]) {
    if (argc != 6 || std::string_view(argv[1]) != "save") {
        std::fputs("usage: savehelper save PATH NEWTEXT KILLSTEP BACKUP\n", stderr);
        return 2;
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
    if (backup && QFileInfo(path).isFile())
        copyReplacing(path, MakeBackupName(path));
    try {
        saveFileSafely(path, text);
    } catch (const std::exception &error) {
        armed = false;
        std::printf("error %s\n", error.what());
        return 1;
    }
    armed = false;
    std::printf("steps %ld\n", steps);
    return 0;
}
