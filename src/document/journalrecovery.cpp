#include "document/journalrecovery.h"

#include "base/filecontent.h"
#include "base/longpath.h"
#include "base/nativepath.h"
#include "base/posixfile.h"
#include "document/codepage.h"

#include <QDir>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace journal;

namespace {
// Whether bytes are those of the file the journal began from. By content
// where the journal has its hash, so that a touched file or one saved again
// with the same bytes still counts; older journals went by the time stamp.
bool isBase(const FileStamp &stamp, QByteArrayView bytes, std::optional<qint64> modifiedNs) {
    if (bytes.size() != stamp.size)
        return false;
    if (stamp.contentHash)
        return contentHash(bytes) == *stamp.contentHash;
    return modifiedNs && *modifiedNs == stamp.modifiedNs;
}

// The text the file's bytes decode to, in the encoding and with the code
// page of the journal's time whatever the locale is now. Bytes that are no
// longer of that encoding are read as Open would read them.
QByteArray decodedWith(const FileStamp &stamp, QByteArray bytes) {
    const SingleByteCodePage page(stamp.codePage);
    if (stamp.decodedAs)
        if (std::optional<DecodedText> text = decodeAs(bytes, *stamp.decodedAs, page))
            return std::move(text->utf8);
    return decodeFile(std::move(bytes), page).utf8;
}

// The base text, from the file or else from one of the copies.
std::optional<QByteArray> baseText(const FileStamp &stamp, const std::optional<QByteArray> &file,
                                   std::optional<qint64> fileTime, const QStringList &copies,
                                   QString *fromCopy) {
    const auto decoded = [&stamp](const QByteArray &bytes) -> std::optional<QByteArray> {
        QByteArray text = decodedWith(stamp, bytes);
        if (text.size() != stamp.textSize || textFingerprint(text) != stamp.fingerprint)
            return std::nullopt;
        return text;
    };
    if (file && isBase(stamp, *file, fileTime))
        if (std::optional<QByteArray> text = decoded(*file))
            return text;
    // A copy has no time stamp of the file's: only a hash tells it.
    if (!stamp.contentHash)
        return std::nullopt;
    for (const QString &copy : copies) {
        const std::optional<QByteArray> bytes = readRegularFile(nativePath(copy), true);
        if (!bytes || !isBase(stamp, *bytes, std::nullopt))
            continue;
        if (std::optional<QByteArray> text = decoded(*bytes)) {
            *fromCopy = copy;
            return text;
        }
    }
    return std::nullopt;
}

// Whether the journal ends with a save whose file holds exactly what was
// being written: every change is in that file.
bool endsSaved(const Parsed &parsed) {
    if (parsed.records.isEmpty() || parsed.records.last().kind != Kind::Saving)
        return false;
    const Record &saving = parsed.records.last();
    const std::optional<QByteArray> file = readRegularFile(saving.bytes);
    return file && file->size() == saving.length && contentHash(*file) == saving.hash;
}
} // namespace

FileStamp fileStampOf(const struct stat &status) {
    FileStamp stamp;
    stamp.size = status.st_size;
    stamp.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

std::optional<FileStamp> fileStampNow(QByteArrayView nativePath) {
    struct stat st {};
    if (!statPath(nativePath, st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    return fileStampOf(st);
}

FileStamp fileStampOf(QByteArrayView nativePath, QByteArrayView text, const QByteArray &codePage,
                      quint64 fileHash) {
    FileStamp unknown;
    unknown.size = unknown.modifiedNs = -1;
    FileStamp stamp = fileStampNow(nativePath).value_or(unknown);
    stamp.textSize = text.size();
    stamp.fingerprint = textFingerprint(text);
    stamp.codePage = codePage;
    stamp.contentHash = fileHash;
    return stamp;
}

std::optional<RecoveredText> recoverText(QByteArrayView journalBytes, const CopiesOf &copiesOf) {
    const std::optional<Parsed> parsed = parse(journalBytes);
    if (!parsed)
        return std::nullopt;
    RecoveredText out;
    out.header = parsed->header;
    out.format = parsed->format;
    out.damaged = parsed->damaged;
    if (endsSaved(*parsed)) {
        out.nothingToRecover = true;
        return out;
    }
    const std::optional<FileStamp> &stamp = parsed->header.file;
    // The file as it is now, read once.
    std::optional<QByteArray> file;
    std::optional<qint64> fileTime;
    if (stamp) {
        file = readRegularFile(parsed->header.path);
        if (const std::optional<FileStamp> now = fileStampNow(parsed->header.path))
            fileTime = now->modifiedNs;
    }
    std::optional<QByteArray> base;
    if (stamp) {
        const QStringList copies =
            needsBaseFile(*parsed) && copiesOf ? copiesOf(parsed->header.path) : QStringList();
        base = baseText(*stamp, file, fileTime, copies, &out.baseCopy);
        out.baseChanged = !base || !out.baseCopy.isEmpty();
    }
    const std::optional<Replayed> replayed =
        replay(*parsed, base ? std::optional<QByteArrayView>(*base) : std::nullopt);
    if (!replayed) {
        // The changes were made to a text no longer at hand.
        if (file)
            out.rebuilt = replayWhereItFits(*parsed, decodedWith(*stamp, *file));
        out.inserted = insertedPieces(*parsed);
        return out;
    }
    out.text = replayed->text;
    out.damaged = out.damaged || !replayed->complete;
    if (!stamp)
        out.nothingToRecover = out.text->isEmpty();
    else if (file)
        out.nothingToRecover = decodedWith(*stamp, *file) == *out.text;
    return out;
}

JournalScan abandonedJournals(const QString &folder, const CopiesOf &copiesOf) {
    JournalScan scan;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("edits-*.journal"), QStringLiteral("edits-*.journal-new")},
                      QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const QByteArray native = nativePath(path);
        // Never waits on a pipe, never follows a link: only files of ours.
        FileDescriptor fd(
            ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            scan.notFiles.append(path);
            continue;
        }
        // The journal of a copy that still runs is locked.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        const bool incomplete = name.endsWith(QStringLiteral("-new"));
        const std::optional<QByteArray> bytes = incomplete ? std::nullopt : readOpenFile(fd.get());
        std::optional<RecoveredText> recovered =
            bytes ? recoverText(*bytes, copiesOf) : std::nullopt;
        if (incomplete || (recovered && recovered->nothingToRecover)) {
            // A journal that was never completed, or one whose text is
            // where it belongs: nothing to offer.
            ::unlink(native.constData());
            continue;
        }
        if (!recovered) {
            // Unreadable, or of another version of the program.
            scan.unreadable.append(path);
            continue;
        }
        AbandonedJournal journal;
        static_cast<RecoveredText &>(journal) = std::move(*recovered);
        journal.path = path;
        // Held, and its lock with it, until discardJournal or releaseJournal.
        journal.fd = fd.release();
        journal.lastChangeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        scan.found.append(std::move(journal));
    }
    std::stable_sort(scan.found.begin(), scan.found.end(),
                     [](const AbandonedJournal &a, const AbandonedJournal &b) {
                         return a.lastChangeMs > b.lastChangeMs;
                     });
    return scan;
}

void discardJournal(AbandonedJournal &found) {
    if (found.fd < 0)
        return;
    // Gone by name before the lock goes.
    ::unlink(nativePath(found.path).constData());
    releaseJournal(found);
}

void releaseJournal(AbandonedJournal &found) {
    // The journal's descriptor is taken back and closed here.
    FileDescriptor(std::exchange(found.fd, -1)).reset();
}
