#pragma once
// A file told by its content: the hash of all of its bytes, and reading a
// regular file whole without waiting on a pipe or following a last link.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// A hash of every byte (XXH3, 64 bits): a few milliseconds for 50 MB.
quint64 contentHash(QByteArrayView bytes);
// contentHash of the regular file at nativePath (links followed), read in
// blocks so that no copy of it is held; nullopt when it cannot be read.
std::optional<quint64> contentHashOfFile(QByteArrayView nativePath);

// The bytes of the regular file at nativePath (links followed unless
// noFollow), or nullopt when it is something else or cannot be read.
std::optional<QByteArray> readRegularFile(QByteArrayView nativePath, bool noFollow = false);
// The same, from a file already open.
std::optional<QByteArray> readOpenFile(int fd);
