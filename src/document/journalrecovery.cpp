#include "document/journalrecovery.h"

#include "base/nativepath.h"
#include "document/codepage.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace journal;

namespace {
// The whole of an open file; nullopt on a read error.
std::optional<QByteArray> readAll(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    constexpr qsizetype Block = 4 << 20;
    for (;;) {
        const qsizetype at = bytes.size();
        bytes.resize(at + Block);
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

// The decoded text of the base file, if it is still the one the journal
// began from.
std::optional<QByteArray> baseText(const FileStamp &stamp, QByteArrayView path) {
    const std::optional<FileStamp> now = fileStampNow(path);
    if (!now || now->size != stamp.size || now->modifiedNs != stamp.modifiedNs)
        return std::nullopt;
    const int fd = ::open(path.toByteArray().constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes = readAll(fd);
    ::close(fd);
    if (!bytes || bytes->size() != stamp.size)
        return std::nullopt;
    // The code page it was decoded with then, whatever the locale is now.
    DecodedText text = decodeFile(std::move(*bytes), SingleByteCodePage(stamp.codePage));
    if (text.utf8.size() != stamp.textSize || textFingerprint(text.utf8) != stamp.fingerprint)
        return std::nullopt;
    return std::move(text.utf8);
}

bool sameFile(const FileStamp &stamp, QByteArrayView path) {
    const std::optional<FileStamp> now = fileStampNow(path);
    return now && now->size == stamp.size && now->modifiedNs == stamp.modifiedNs;
}
} // namespace

std::optional<FileStamp> fileStampNow(QByteArrayView nativePath) {
    struct stat st {};
    if (::stat(nativePath.toByteArray().constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileStamp stamp;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

FileStamp fileStampOf(QByteArrayView nativePath, QByteArrayView text, const QByteArray &codePage) {
    FileStamp unknown;
    unknown.size = unknown.modifiedNs = -1;
    FileStamp stamp = fileStampNow(nativePath).value_or(unknown);
    stamp.textSize = text.size();
    stamp.fingerprint = textFingerprint(text);
    stamp.codePage = codePage;
    return stamp;
}

std::optional<RecoveredText> recoverText(QByteArrayView journalBytes) {
    const std::optional<Parsed> parsed = parse(journalBytes);
    if (!parsed)
        return std::nullopt;
    RecoveredText out;
    out.header = parsed->header;
    out.format = parsed->format;
    out.damaged = parsed->damaged;
    std::optional<QByteArray> base;
    if (const std::optional<FileStamp> &stamp = parsed->header.file) {
        if (needsBaseFile(*parsed)) {
            base = baseText(*stamp, parsed->header.path);
            out.baseChanged = !base;
        } else {
            out.baseChanged = !sameFile(*stamp, parsed->header.path);
        }
    }
    const std::optional<Replayed> replayed =
        replay(*parsed, base ? std::optional<QByteArrayView>(*base) : std::nullopt);
    if (!replayed)
        return out;
    out.text = replayed->text;
    out.damaged = out.damaged || !replayed->complete;
    if (!parsed->header.file) {
        out.nothingToRecover = out.text->isEmpty();
    } else if (!out.baseChanged && out.text->size() == parsed->header.file->textSize) {
        if (!base)
            base = baseText(*parsed->header.file, parsed->header.path);
        out.nothingToRecover = base && *base == *out.text;
    }
    return out;
}

QList<AbandonedJournal> abandonedJournals(const QString &folder) {
    QList<AbandonedJournal> found;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("edits-*.journal"), QStringLiteral("edits-*.journal-new")},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const QByteArray native = nativePath(path);
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The journal of a copy that still runs is locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        const bool incomplete = name.endsWith(QStringLiteral("-new"));
        const std::optional<QByteArray> bytes = incomplete ? std::nullopt : readAll(fd);
        std::optional<RecoveredText> recovered = bytes ? recoverText(*bytes) : std::nullopt;
        if (incomplete || (recovered && recovered->nothingToRecover)) {
            // A journal that was never completed, or one that holds no
            // change: nothing to offer.
            ::unlink(native.constData());
            ::close(fd);
            continue;
        }
        if (!recovered) {
            // Unreadable, or of another version of the program: left as it is.
            ::close(fd);
            continue;
        }
        struct stat st {};
        ::fstat(fd, &st);
        AbandonedJournal journal;
        journal.path = path;
        journal.fd = fd;
        journal.lastChangeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        journal.header = recovered->header;
        journal.format = recovered->format;
        journal.text = std::move(recovered->text);
        journal.baseChanged = recovered->baseChanged;
        journal.damaged = recovered->damaged;
        found.append(std::move(journal));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const AbandonedJournal &a, const AbandonedJournal &b) {
                         return a.lastChangeMs > b.lastChangeMs;
                     });
    return found;
}

void discardJournal(AbandonedJournal &found) {
    if (found.fd < 0)
        return;
    ::unlink(nativePath(found.path).constData());
    ::close(found.fd);
    found.fd = -1;
}

void releaseJournal(AbandonedJournal &found) {
    if (found.fd < 0)
        return;
    ::close(found.fd);
    found.fd = -1;
}
