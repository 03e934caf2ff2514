#pragma once
// Files named by their native bytes, for names that are not UTF-8: QFile
// cannot name those, so these go through open(2) with nativePath.

#include "base/nativepath.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

inline void writeBytes(const QString &path, const QByteArray &bytes) {
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

inline QByteArray readBytes(const QString &path) {
    const int fd = ::open(nativePath(path).constData(), O_RDONLY);
    if (fd < 0)
        return "<unreadable>";
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    bytes.truncate(qMax<ssize_t>(n, 0));
    return bytes;
}
