#include "document/editjournal.h"

#include "base/nativepath.h"
#include "base/statefolder.h"

#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

using namespace journal;

namespace {
// A text up to this size goes into the journal whole when it starts, even
// where a file holds it: the journal then does not depend on the file, and
// writing it costs less than a tenth of a millisecond.
constexpr qint64 SmallText = 256 * 1024;
// Rewriting a tiny text's journal often would gain nothing.
constexpr qint64 CompactSlack = 1 << 20;

QByteArray i64Bytes(qint64 value) {
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian(value, out.data());
    return out;
}

bool writeRecordTo(int fd, Kind kind, std::initializer_list<QByteArrayView> body, qint64 *size) {
    qint64 bodySize = 0;
    for (QByteArrayView piece : body)
        bodySize += piece.size();
    if (bodySize > MaxBody)
        return false;
    const QByteArray prefix = recordPrefix(kind, bodySize);
    const QByteArray suffix = recordSuffix(kind, body);
    std::vector<iovec> pieces;
    pieces.reserve(body.size() + 2);
    pieces.push_back({const_cast<char *>(prefix.constData()), size_t(prefix.size())});
    for (QByteArrayView piece : body)
        if (!piece.isEmpty())
            pieces.push_back({const_cast<char *>(piece.data()), size_t(piece.size())});
    pieces.push_back({const_cast<char *>(suffix.constData()), size_t(suffix.size())});
    *size = recordSize(bodySize);
    // All of the pieces, in one writev where the kernel takes them at once.
    return writeAll(fd, std::span<iovec>(pieces));
}
} // namespace

EditJournal::EditJournal(std::function<QString()> folder, TextSource text,
                         JournalSyncer::Steps sync)
    : m_folder(std::move(folder)), m_text(std::move(text)), m_syncer({}, std::move(sync)) {}

EditJournal::~EditJournal() = default;

void EditJournal::begin(const Header &base, bool startNow) {
    end();
    m_base = base;
    m_format = base.format;
    m_failed = false;
    if (startNow)
        start(true);
}

void EditJournal::end() {
    if (!m_fd)
        return;
    // Gone by name before the lock goes, so that no copy starting now
    // offers it. A sync under way ends on the removed file, which closes
    // with it.
    m_syncer.follow(nullptr, {});
    ::unlink(nativePath(m_path).constData());
    m_fd.reset();
    m_path.clear();
}

void EditJournal::takeFile(FileDescriptor journal) {
    m_fd = std::make_shared<const FileDescriptor>(std::move(journal));
    m_syncer.follow(m_fd, nativePath(m_path));
    // Its header and text wait for the next sync like any record.
    m_syncer.recorded();
}

FileDescriptor EditJournal::createLocked(const QString &folder, QString &path, QString &temporary) {
    static constexpr QByteArrayView New = "-new";
    NewFile made = createUnique(nativePath(folder + QStringLiteral("/edits-")), ".journal-new",
                                O_RDWR | O_APPEND, 0600);
    if (!made.fd)
        return {};
    temporary = pathFromNative(made.path);
    path = pathFromNative(made.path.chopped(New.size()));
    if (::flock(made.fd.get(), LOCK_EX) != 0) {
        ::unlink(made.path.constData());
        return {};
    }
    return std::move(made.fd);
}

// A new journal: the header, and the text where the base needs it, written
// under a name that no start-up reads until it is complete and locked.
bool EditJournal::start(bool snapshot) {
    if (m_failed)
        return false;
    const QString folder = m_folder();
    QString path, temporary;
    FileDescriptor journal;
    if (makePrivateFolder(folder))
        journal = createLocked(folder, path, temporary);
    if (!journal) {
        fail();
        return false;
    }
    const int fd = journal.get();
    Header header = m_base;
    header.format = m_format;
    const QByteArray headerBytes = headerBody(header);
    qint64 written = 0, size = 0;
    bool ok = writeRecordTo(fd, Kind::Header, {headerBytes}, &size);
    written += size;
    QByteArrayView text;
    if (snapshot) {
        text = m_text();
        ok = ok && writeRecordTo(fd, Kind::Snapshot, {text}, &size);
        written += size;
    }
    if (!ok || ::rename(nativePath(temporary).constData(), nativePath(path).constData()) != 0) {
        ::unlink(nativePath(temporary).constData());
        journal.reset();
        fail();
        return false;
    }
    m_path = path;
    takeFile(std::move(journal));
    m_written = written;
    m_textSize = snapshot ? text.size() : (m_base.file ? m_base.file->textSize : 0);
    setCompactLimit();
    return true;
}

void EditJournal::fail() {
    // A journal with a torn record at its end keeps what came before; it
    // stays locked until the next begin() so that no other copy offers it
    // while this one runs.
    m_failed = true;
    if (onFailure)
        onFailure(m_folder());
}

bool EditJournal::writeRecord(Kind kind, std::initializer_list<QByteArrayView> body) {
    qint64 size = 0;
    if (!writeRecordTo(m_fd->get(), kind, body, &size)) {
        fail();
        return false;
    }
    m_written += size;
    m_syncer.recorded();
    return true;
}

void EditJournal::changing() {
    if (!m_fd && !m_failed)
        start(!m_base.file || m_base.file->textSize <= SmallText);
}

void EditJournal::inserted(qint64 position, QByteArrayView bytes) {
    if (!m_fd || m_failed)
        return;
    const QByteArray at = i64Bytes(position);
    if (writeRecord(Kind::Insert, {at, bytes}))
        m_textSize += bytes.size();
}

void EditJournal::deleted(qint64 position, qint64 length) {
    changing();
    if (!m_fd || m_failed)
        return;
    const QByteArray body = i64Bytes(position) + i64Bytes(length);
    if (writeRecord(Kind::Delete, {body}))
        m_textSize -= length;
}

void EditJournal::replaced(QByteArrayView text) {
    if (!m_fd && (m_failed || !start(false)))
        return;
    if (m_failed)
        return;
    if (writeRecord(Kind::Snapshot, {text})) {
        m_textSize = text.size();
        setCompactLimit();
    }
}

void EditJournal::formatChanged(const DocumentFormat &format) {
    if (format == m_format)
        return;
    m_format = format;
    if (m_fd && !m_failed)
        writeRecord(Kind::Format, {formatBody(format)});
}

void EditJournal::saving(quint64 hash, qint64 size, QByteArrayView nativePath) {
    if (m_fd && !m_failed)
        writeRecord(Kind::Saving, {savingBody(hash, size, nativePath)});
}

void EditJournal::setCompactLimit() { m_compactAt = m_written + 2 * m_textSize + CompactSlack; }

void EditJournal::compactIfDue() {
    if (m_fd && !m_failed && m_written > m_compactAt)
        compact();
}

void EditJournal::compact() {
    const QString folder = m_folder();
    QString path, temporary;
    FileDescriptor journal = createLocked(folder, path, temporary);
    const int fd = journal.get();
    Header header = m_base;
    header.format = m_format;
    const QByteArray headerBytes = headerBody(header);
    const QByteArrayView text = m_text();
    qint64 headerSize = 0, textSize = 0;
    // The new journal takes the old one's name in one step: a crash on the
    // way leaves the old one whole.
    if (fd < 0 || !writeRecordTo(fd, Kind::Header, {headerBytes}, &headerSize) ||
        !writeRecordTo(fd, Kind::Snapshot, {text}, &textSize) ||
        ::rename(nativePath(temporary).constData(), nativePath(m_path).constData()) != 0) {
        if (journal)
            ::unlink(nativePath(temporary).constData());
        // The old journal still holds everything; try again when it has
        // grown as much once more.
        m_compactAt = 2 * m_written;
        return;
    }
    // The old file closes once a sync of it under way is through.
    takeFile(std::move(journal));
    m_written = headerSize + textSize;
    m_textSize = text.size();
    setCompactLimit();
}
