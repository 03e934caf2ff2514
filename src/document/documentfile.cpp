#include "document/documentfile.h"

#include "base/largepages.h"
#include "base/longpath.h"
#include "base/nativepath.h"
#include "base/platformerror.h"
#include "document/journalrecovery.h"

#include <QLocale>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

QString notRegularToOpenText(const QString &path) {
    return QStringLiteral("\"%1\" is not a regular file - it cannot be opened.")
        .arg(displayPath(path));
}

QString notRegularToSaveText(const QString &path) {
    return QStringLiteral("\"%1\" is not a regular file - the text cannot be saved there.")
        .arg(displayPath(path));
}

QString cannotOpenText(const QString &path) {
    return QStringLiteral("Cannot open file %1").arg(displayPath(path));
}

qint64 memoryToLoad(qint64 fileSize) {
    // The file goes straight into the Editor's text: its bytes, an eighth
    // of room to type in, and an index entry of 8 bytes per line (an eighth
    // for lines of 64 bytes; shorter lines are rare in files this large),
    // and a quarter to spare for the rest of the program.
    return fileSize + fileSize / 8 + fileSize / 8 + fileSize / 4;
}

QString tooLargeToOpenText(const QString &path, qint64 needed, qint64 room) {
    const QLocale c = QLocale::c();
    return QStringLiteral("\"%1\" is too large to open: it needs about %2 of memory, and %3 "
                          "are free.")
        .arg(displayPath(path), c.formattedDataSize(needed, 1, QLocale::DataSizeTraditionalFormat),
             c.formattedDataSize(room, 1, QLocale::DataSizeTraditionalFormat));
}

QString pseudoFileSystemOf(const QString &path) {
    static constexpr struct {
        decltype(statfs::f_type) magic;
        const char *name;
    } Kernel[] = {
        {PROC_SUPER_MAGIC, "proc"},
        {SYSFS_MAGIC, "sysfs"},
        {DEBUGFS_MAGIC, "debugfs"},
        {TRACEFS_MAGIC, "tracefs"},
        {SECURITYFS_MAGIC, "securityfs"},
        {CGROUP_SUPER_MAGIC, "cgroup"},
        {CGROUP2_SUPER_MAGIC, "cgroup2"},
        {BPF_FS_MAGIC, "bpf"},
        {PSTOREFS_MAGIC, "pstore"},
        {EFIVARFS_MAGIC, "efivarfs"},
        {SELINUX_MAGIC, "selinuxfs"},
        {BINFMTFS_MAGIC, "binfmt_misc"},
        {0x62656570 /* configfs */, "configfs"},
        {0x65735543 /* fusectl */, "fusectl"},
    };
    const FileDescriptor file = openPath(nativePath(path), O_PATH);
    struct statfs system {};
    if (!file || ::fstatfs(file.get(), &system) != 0)
        return {};
    for (const auto &kernel : Kernel)
        if (system.f_type == kernel.magic)
            return QString::fromLatin1(kernel.name);
    return {};
}

QString pseudoFileToSaveText(const QString &path, const QString &fileSystem) {
    return QStringLiteral("\"%1\" is made up by the system (a %2 file), not kept on a disk - the "
                          "text cannot be saved there.")
        .arg(displayPath(path), fileSystem);
}

DocumentFile::DocumentFile(const QString &path) : m_path(path) {
    // Non-blocking for the opening alone: a pipe without a writer would
    // hold open() until one comes.
    FileDescriptor fd = openPath(nativePath(path), O_RDONLY | O_NONBLOCK);
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0) {
        m_message = cannotOpenText(path);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        m_message = notRegularToOpenText(path);
        return;
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    m_fd = std::move(fd);
    m_stamp = fileStampOf(status);
}

void DocumentFile::readBlocks(const Take &take, const Progress &progress, qint64 block) {
    if (!m_fd)
        throw PlatformError(m_message);
    const qint64 expected = qMax<qint64>(m_stamp.size, 1);
    // One buffer for every block: the bytes are touched once more only
    // where take copies them, while they are still in the cache.
    QByteArray buffer(qMin(block, qMax<qint64>(m_stamp.size, 1) + 1), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const ssize_t got = ::read(m_fd.get(), buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw PlatformError(cannotOpenText(m_path));
        if (got == 0)
            return;
        take(QByteArrayView(buffer.constData(), got));
        done += got;
        if (progress)
            progress(qMin(done, expected), expected);
    }
}

QByteArray DocumentFile::readInBlocks(const Progress &progress, qint64 block) {
    QByteArray bytes;
    bytes.reserve(m_stamp.size + 1);
    adviseHugePages(bytes);
    readBlocks([&bytes](QByteArrayView got) { bytes.append(got); }, progress, block);
    return bytes;
}
