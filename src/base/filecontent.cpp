/*
 * Reads regular files whole or hashes them, by path or from an open descriptor. Both path readers
 * open without blocking and then check with fstat on the descriptor itself, so the file checked is
 * the file read. Failure at any step gives nullopt, not partial bytes or a partial hash.
 */
#include "base/filecontent.h"

#include "base/longpath.h"
#include "base/posixfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

quint64 contentHash(QByteArrayView bytes) {
    return XXH3_64bits(bytes.data(), size_t(bytes.size()));
}

std::optional<quint64> contentHashOfFile(QByteArrayView nativePath) {
    const FileDescriptor file = openPath(nativePath, O_RDONLY | O_NONBLOCK);
    if (!file)
        return std::nullopt;
    const int fd = file.get();
    struct stat st {};
    XXH3_state_t *state = XXH3_createState();
    // The checks run in order and stop at the first failure; ok then skips the loop and the
    // digest, while the state is still freed below.
    bool ok =
        state && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && XXH3_64bits_reset(state) == XXH_OK;
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (ok) {
        const ssize_t got = ::read(fd, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and leaves ok true; a negative count is an error and drops
        // the hash.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = XXH3_64bits_update(state, block.constData(), size_t(got)) == XXH_OK;
    }
    std::optional<quint64> hash;
    if (ok)
        hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return hash;
}

std::optional<QByteArray> readOpenFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    QByteArray bytes;
    // The reported size just saves reallocations; the loop reads until pread returns 0, so a file
    // that has grown since is still read to its end.
    bytes.reserve(qsizetype(st.st_size));
    constexpr qsizetype Block = 4 << 20;
    for (;;) {
        const qsizetype at = bytes.size();
        bytes.resize(at + Block);
        // Reading at an explicit offset starts from byte 0 wherever the descriptor stands, and
        // leaves its position unmoved.
        const ssize_t got = ::pread(fd, bytes.data() + at, size_t(Block), off_t(at));
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (got < 0)
            return std::nullopt;
        bytes.resize(at + got);
        if (got == 0)
            return bytes;
    }
}

std::optional<QByteArray> readRegularFile(QByteArrayView nativePath, bool noFollow) {
    // Non-blocking: a pipe that took the name must not hang the reader.
    const FileDescriptor fd =
        openPath(nativePath, O_RDONLY | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
    if (!fd)
        return std::nullopt;
    return readOpenFile(fd.get());
}
