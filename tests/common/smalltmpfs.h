#pragma once
// A small tmpfs of its own, so a test can fill a disk for real. Mounting
// needs root (CAP_SYS_ADMIN); where it is refused, mounted() is false and
// the test says so when it skips.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>

class SmallTmpfs {
public:
    // mode: of the tmpfs's top folder.
    SmallTmpfs(qint64 bytes, int mode) {
        const QByteArray options =
            "size=" + QByteArray::number(bytes) + ",mode=" + QByteArray::number(mode, 8);
        m_mounted =
            m_dir.isValid() && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(),
                                       "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallTmpfs() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
