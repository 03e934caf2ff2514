#include "document/safesave.h"

#include "app/platformerror.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr qint64 Block = 4 << 20;

PlatformError cannotCreate(const QString &path) {
    return PlatformError(QStringLiteral("Cannot create file %1").arg(path));
}
PlatformError failedToSave() { return PlatformError(QStringLiteral("Failed to Save Stream")); }

bool inOurGroups(gid_t gid) {
    if (gid == getegid())
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == gid)
            return true;
    return false;
}

// Whether a new file of ours can be given the old file's owner and group.
bool canKeepOwner(const struct stat &old) {
    if (geteuid() == 0)
        return true;
    return old.st_uid == geteuid() && inOurGroups(old.st_gid);
}

template <typename Out>
void writeBlocks(Out &out, QByteArrayView data, const FileProgress &progress, const auto &fail) {
    const qint64 total = data.size();
    if (progress)
        progress(0, total);
    for (qint64 done = 0; done < total;) {
        const qint64 n = qMin(Block, total - done);
        if (out.write(data.data() + done, n) != n)
            fail();
        done += n;
        if (progress)
            progress(done, total);
    }
}
} // namespace

QString followLinks(const QString &path) {
    QString current = path;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        const QString target = info.symLinkTarget();
        if (target.isEmpty())
            return current;
        current = target;
    }
    return current;
}

SaveMethod saveMethodFor(const QString &path) {
    const QByteArray target = QFile::encodeName(followLinks(path));
    struct stat old {};
    if (::stat(target.constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return SaveMethod::Replace;
    return (old.st_nlink > 1 || !canKeepOwner(old)) ? SaveMethod::InPlace : SaveMethod::Replace;
}

void saveFileSafely(const QString &path, QByteArrayView data, const FileProgress &progress) {
    const QString target = followLinks(path);
    const QByteArray native = QFile::encodeName(target);
    struct stat old {};
    const bool found = ::stat(native.constData(), &old) == 0;
    if (found && S_ISDIR(old.st_mode))
        throw cannotCreate(path);
    const bool exists = found && S_ISREG(old.st_mode);
    // A file we may not write is not replaced behind its back.
    if (found && ::access(native.constData(), W_OK) != 0)
        throw cannotCreate(path);

    // A device or pipe is written to, never replaced by a plain file.
    if (found && (!exists || saveMethodFor(target) == SaveMethod::InPlace)) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw cannotCreate(path);
        writeBlocks(out, data, progress, [] { throw failedToSave(); });
        if (!out.flush() || (exists && ::fsync(out.handle()) != 0))
            throw failedToSave();
        return;
    }

    QSaveFile out(target);
    // A folder that cannot take the temporary file: the file itself is written.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        throw cannotCreate(path);
    if (exists) {
        // Owner first: changing it may clear the set-id bits that chmod restores.
        if (::fchown(out.handle(), old.st_uid, old.st_gid) != 0 && geteuid() == 0) {
            out.cancelWriting();
            throw cannotCreate(path);
        }
        ::fchmod(out.handle(), old.st_mode & 07777);
    }
    writeBlocks(out, data, progress, [&out] {
        out.cancelWriting();
        throw failedToSave();
    });
    if (!out.commit())
        throw failedToSave();
}
