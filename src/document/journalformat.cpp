/*
 * Turns journal records into bytes and back, and rebuilds a text from them. A record is a length,
 * a kind byte, a body and a checksum over kind and body. parse() walks the records from the header
 * on, whose version decides how later bodies are read, and stops at the first one that does not
 * hold. replay() or replayWhereItFits() then runs the changes after the last snapshot through a
 * GapText. Parsed records view the bytes given to parse(), so those bytes must outlive them.
 */
#include "document/journalformat.h"

#include <QtEndian>

#include <cstring>
#include <vector>
#include <zlib.h>

namespace journal {
namespace {
constexpr qint64 FingerprintReach = 64 * 1024;

void putU8(QByteArray &out, quint8 v) { out.append(char(v)); }
void putU16(QByteArray &out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void putU32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void putU64(QByteArray &out, quint64 v) {
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}
void putI64(QByteArray &out, qint64 v) {
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}
void putBytes(QByteArray &out, QByteArrayView bytes) {
    putU32(out, quint32(bytes.size()));
    out.append(bytes);
}

// Fields::format() reads these fields back in the same order under the same version test; the two
// must change together.
void putFormat(QByteArray &out, const DocumentFormat &format, quint16 version) {
    putU8(out, quint8(format.encoding));
    putU8(out, format.byteOrderMark ? 1 : 0);
    putU8(out, quint8(format.lineBreak));
    if (version >= 3)
        putBytes(out, format.codePage);
}

// A code page's name is short; anything longer is damage.
constexpr qint64 MaxCodePageName = 64;

// Reads little-endian fields from a body; every read past its end fails the
// whole reader, so a short or odd body is found out without a crash.
class Fields {
public:
    explicit Fields(QByteArrayView bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    // Each read goes through here. Comparing n with what is left, rather than adding it to m_at,
    // cannot overflow on a huge n. Once a read fails, m_ok stays false and later reads give empty
    // views or zeros, so callers may read a whole body and check ok() once at the end.
    QByteArrayView take(qint64 n) {
        if (!m_ok || n < 0 || n > m_bytes.size() - m_at) {
            m_ok = false;
            return {};
        }
        const QByteArrayView piece = m_bytes.sliced(m_at, n);
        m_at += n;
        return piece;
    }
    QByteArrayView rest() { return take(m_bytes.size() - m_at); }
    quint8 u8() {
        const QByteArrayView b = take(1);
        return m_ok ? quint8(b[0]) : 0;
    }
    quint16 u16() {
        const QByteArrayView b = take(2);
        return m_ok ? qFromLittleEndian<quint16>(b.data()) : 0;
    }
    quint32 u32() {
        const QByteArrayView b = take(4);
        return m_ok ? qFromLittleEndian<quint32>(b.data()) : 0;
    }
    qint64 i64() {
        const QByteArrayView b = take(8);
        return m_ok ? qFromLittleEndian<qint64>(b.data()) : 0;
    }
    quint64 u64() {
        const QByteArrayView b = take(8);
        return m_ok ? qFromLittleEndian<quint64>(b.data()) : 0;
    }
    QByteArrayView bytes() { return take(u32()); }
    // version: of the journal, which tells whether a code page follows.
    std::optional<DocumentFormat> format(quint16 version) {
        const quint8 encoding = u8(), bom = u8(), lineBreak = u8();
        const QByteArrayView page = version >= 3 ? bytes() : QByteArrayView();
        // The raw values are checked before the casts below, so no enum gets a value outside its
        // range.
        if (!m_ok || !isEncoding(encoding) || bom > 1 || lineBreak > quint8(LineBreak::Cr) ||
            page.size() > MaxCodePageName)
            return std::nullopt;
        return DocumentFormat{TextEncoding(encoding), bom == 1, LineBreak(lineBreak),
                              page.toByteArray()};
    }
    static bool isEncoding(quint8 value) { return value <= quint8(TextEncoding::Utf32Be); }

private:
    QByteArrayView m_bytes;
    qint64 m_at = 0;
    bool m_ok = true;
};

// Reads what headerBody() writes, field by field. versionRead is set only for a version this code
// knows.
std::optional<Header> readHeader(QByteArrayView body, quint16 *versionRead) {
    Fields f(body);
    const quint16 version = f.u16();
    if (version < 1 || version > Version)
        return std::nullopt;
    *versionRead = version;
    Header header;
    header.path = f.bytes().toByteArray();
    const std::optional<DocumentFormat> format = f.format(version);
    if (!format)
        return std::nullopt;
    header.format = *format;
    const quint8 hasFile = f.u8();
    if (hasFile > 1)
        return std::nullopt;
    if (hasFile) {
        FileStamp stamp;
        stamp.size = f.i64();
        stamp.modifiedNs = f.i64();
        stamp.textSize = f.i64();
        stamp.fingerprint = f.u32();
        stamp.codePage = f.bytes().toByteArray();
        // Version 3 says whether a hash and a chosen encoding follow.
        if (version == 2 || (version >= 3 && f.u8() == 1))
            stamp.contentHash = f.u64();
        if (version >= 3) {
            const quint8 decodedAs = f.u8();
            // Stored as the encoding's value plus one, so that 0 can mean none: a stored 1 is
            // encoding value 0.
            if (decodedAs > 0 && !Fields::isEncoding(decodedAs - 1))
                return std::nullopt;
            if (decodedAs > 0)
                stamp.decodedAs = TextEncoding(decodedAs - 1);
        }
        if (stamp.size < 0 || stamp.textSize < 0)
            return std::nullopt;
        header.file = stamp;
    }
    // Catches a short body, whose missing fields were read as zeros, and also one with bytes left
    // over.
    if (!f.ok() || !f.atEnd())
        return std::nullopt;
    return header;
}

std::optional<Record> readChange(Kind kind, QByteArrayView body, quint16 version) {
    Fields f(body);
    Record record;
    record.kind = kind;
    switch (kind) {
    case Kind::Insert:
        record.position = f.i64();
        record.bytes = f.rest();
        break;
    case Kind::Delete:
        record.position = f.i64();
        record.length = f.i64();
        break;
    case Kind::Snapshot:
        record.bytes = f.rest();
        break;
    case Kind::Format: {
        const std::optional<DocumentFormat> format = f.format(version);
        if (!format)
            return std::nullopt;
        record.format = *format;
        break;
    }
    case Kind::Saving:
        record.hash = f.u64();
        record.length = f.i64();
        record.bytes = f.rest();
        break;
    // A second header or an unknown kind ends up here, and parse() stops reading at it.
    default:
        return std::nullopt;
    }
    // GapText checks positions and lengths only against the upper end, so negative ones must be
    // turned away here.
    if (!f.ok() || !f.atEnd() || record.position < 0 || record.length < 0)
        return std::nullopt;
    return record;
}

// The text being rebuilt, with a gap where the last change was: typing and
// deleting near one place cost only the bytes changed, not the whole text.
class GapText {
public:
    explicit GapText(QByteArrayView text) : m_buffer(text.begin(), text.end()) {
        m_gapStart = m_gapEnd = qint64(m_buffer.size());
    }
    qint64 size() const { return qint64(m_buffer.size()) - (m_gapEnd - m_gapStart); }
    bool insert(qint64 at, QByteArrayView bytes) {
        if (at > size())
            return false;
        if (bytes.isEmpty())
            return true;
        moveGap(at);
        // The new room is added at the buffer's end and the tail slides up to it, which leaves all
        // of it in the gap. For 10 bytes with an empty gap at 4 and 3 bytes to insert, grow is
        // 4101, the buffer becomes 4111, the tail of 6 moves, and the gap runs from 4 to 4105.
        if (m_gapEnd - m_gapStart < bytes.size()) {
            // Grow by half the text at least, so that a row of inserts is
            // linear in what they insert.
            const qint64 grow = qMax<qint64>(bytes.size(), size() / 2 + 4096);
            const qint64 tail = qint64(m_buffer.size()) - m_gapEnd;
            m_buffer.resize(m_buffer.size() + size_t(grow));
            std::memmove(m_buffer.data() + m_buffer.size() - tail, m_buffer.data() + m_gapEnd,
                         size_t(tail));
            m_gapEnd = qint64(m_buffer.size()) - tail;
        }
        std::memcpy(m_buffer.data() + m_gapStart, bytes.data(), size_t(bytes.size()));
        m_gapStart += bytes.size();
        return true;
    }
    bool erase(qint64 at, qint64 length) {
        // Written as a subtraction because at + length could overflow with a length read from a
        // journal.
        if (at > size() || length > size() - at)
            return false;
        moveGap(at);
        // After moveGap() the bytes to delete lie right behind the gap, so widening it takes them
        // out without copying.
        m_gapEnd += length;
        return true;
    }
    QByteArray text() const {
        QByteArray out;
        out.reserve(size());
        out.append(m_buffer.data(), m_gapStart);
        out.append(m_buffer.data() + m_gapEnd, qsizetype(qint64(m_buffer.size()) - m_gapEnd));
        return out;
    }

private:
    // Brings the gap to text position at, moving only the bytes between the old place and the new.
    // With the gap at 10 to 15 and at 7, the three bytes from 7 go to 12 and the gap becomes 7 to
    // 12. The two ranges can overlap when the distance exceeds the gap, hence memmove.
    void moveGap(qint64 at) {
        char *d = m_buffer.data();
        if (at < m_gapStart) {
            const qint64 n = m_gapStart - at;
            std::memmove(d + m_gapEnd - n, d + at, size_t(n));
            m_gapStart -= n;
            m_gapEnd -= n;
        } else if (at > m_gapStart) {
            const qint64 n = at - m_gapStart;
            std::memmove(d + m_gapStart, d + m_gapEnd, size_t(n));
            m_gapStart += n;
            m_gapEnd += n;
        }
    }
    // The text is the bytes before m_gapStart followed by those from m_gapEnd on; what lies
    // between is free room. An empty gap has both at the same place.
    std::vector<char> m_buffer;
    qint64 m_gapStart = 0;
    qint64 m_gapEnd = 0;
};
} // namespace

// Passing the checksum of one piece as previous goes on from it, so pieces summed in turn give the
// same value as the pieces joined.
quint32 checksum(QByteArrayView kindAndBody, quint32 previous) {
    // zlib takes at most 4 GiB at a time.
    uLong crc = previous;
    for (qint64 at = 0; at < kindAndBody.size();) {
        const qint64 n = qMin<qint64>(kindAndBody.size() - at, qint64(1) << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(kindAndBody.data() + at), uInt(n));
        at += n;
    }
    return quint32(crc);
}

// Covers the size and up to 64 KiB at either end, so the cost stays bounded however long the text
// is. A shorter text is summed whole twice. In one longer than 128 KiB the middle is not looked
// at, so equal fingerprints do not prove equal texts.
quint32 textFingerprint(QByteArrayView text) {
    const qint64 reach = qMin<qint64>(FingerprintReach, text.size());
    QByteArray size;
    putI64(size, text.size());
    quint32 crc = checksum(size);
    crc = checksum(text.first(reach), crc);
    return checksum(text.last(reach), crc);
}

// The order and the version tests must match readHeader(), which finds fields by their place
// alone.
QByteArray headerBody(const Header &header, quint16 version) {
    QByteArray out;
    putU16(out, version);
    putBytes(out, header.path);
    putFormat(out, header.format, version);
    putU8(out, header.file ? 1 : 0);
    if (header.file) {
        const FileStamp &file = *header.file;
        putI64(out, file.size);
        putI64(out, file.modifiedNs);
        putI64(out, file.textSize);
        putU32(out, file.fingerprint);
        putBytes(out, file.codePage);
        if (version >= 3)
            putU8(out, file.contentHash ? 1 : 0);
        // Version 2 has no flag before the hash and always holds eight bytes for it, so a missing
        // hash goes out as 0 there.
        if (version == 2 || (version >= 3 && file.contentHash))
            putU64(out, file.contentHash.value_or(0));
        if (version >= 3)
            putU8(out, file.decodedAs ? quint8(*file.decodedAs) + 1 : 0);
    }
    return out;
}

QByteArray savingBody(quint64 hash, qint64 size, QByteArrayView nativePath) {
    QByteArray out;
    putU64(out, hash);
    putI64(out, size);
    // The path needs no length, being last: readChange() takes the rest of the body for it.
    out.append(nativePath);
    return out;
}

QByteArray formatBody(const DocumentFormat &format, quint16 version) {
    QByteArray out;
    putFormat(out, format, version);
    return out;
}

// A body of LongLength bytes or more has LongLength in the short field as a mark and its real size
// in the next eight bytes, which makes the prefix 13 bytes instead of 5.
QByteArray recordPrefix(Kind kind, qint64 bodySize) {
    QByteArray out;
    if (bodySize >= LongLength) {
        putU32(out, LongLength);
        putI64(out, bodySize);
    } else {
        putU32(out, quint32(bodySize));
    }
    putU8(out, quint8(kind));
    return out;
}

// Gives nothing when the bytes end inside the prefix. The size is handed on unchecked and can be
// negative in the extended form; parse() tests it before use.
std::optional<RecordFrame> readRecordPrefix(QByteArrayView bytes, bool extended) {
    if (bytes.size() < 5)
        return std::nullopt;
    RecordFrame frame;
    frame.bodySize = qFromLittleEndian<quint32>(bytes.data());
    frame.bodyAt = 5;
    if (extended && frame.bodySize == LongLength) {
        if (bytes.size() < 13)
            return std::nullopt;
        frame.bodySize = qFromLittleEndian<qint64>(bytes.data() + 4);
        frame.bodyAt = 13;
    }
    // The kind is the last byte of either form, at 4 or at 12.
    frame.kind = Kind(quint8(bytes[frame.bodyAt - 1]));
    return frame;
}

// Must use the same threshold as recordPrefix(), as the 8 is the extended size field.
qint64 recordSize(qint64 bodySize) {
    return RecordOverhead + (bodySize >= LongLength ? 8 : 0) + bodySize;
}

// The pieces are summed one after another, so a writer need not join them first. The length is not
// part of the sum; parse() sums the same stretch, from the kind byte to the body's end.
QByteArray recordSuffix(Kind kind, std::initializer_list<QByteArrayView> body) {
    const char k = char(kind);
    quint32 crc = checksum(QByteArrayView(&k, 1));
    for (QByteArrayView piece : body)
        crc = checksum(piece, crc);
    QByteArray out;
    putU32(out, crc);
    return out;
}

// Gives nothing only when the first record is not a readable header. Damage further on, such as a
// last record cut short, keeps the records before it and sets damaged.
std::optional<Parsed> parse(QByteArrayView bytes) {
    Parsed parsed;
    qint64 at = 0;
    bool first = true;
    quint16 version = Version;
    // The record at `at` when its frame fits and its checksum holds.
    const auto frameAt = [&](bool extended) -> std::optional<RecordFrame> {
        const std::optional<RecordFrame> frame = readRecordPrefix(bytes.sliced(at), extended);
        // The size is tested against the bytes left, less the prefix and the 4 of the checksum,
        // before end is worked out from it, so the reads below stay inside bytes.
        if (!frame || frame->bodySize < 0 || frame->bodySize > MaxBody ||
            frame->bodySize > bytes.size() - at - frame->bodyAt - 4)
            return std::nullopt;
        const qint64 end = at + frame->bodyAt + frame->bodySize;
        const quint32 stored = qFromLittleEndian<quint32>(bytes.data() + end);
        if (checksum(bytes.sliced(at + frame->bodyAt - 1, 1 + frame->bodySize)) != stored)
            return std::nullopt;
        return frame;
    };
    while (at < bytes.size()) {
        // A body of exactly LongLength bytes from a writer before the
        // extended form reads too.
        std::optional<RecordFrame> frame = frameAt(true);
        if (!frame && bytes.size() - at >= 4 &&
            qFromLittleEndian<quint32>(bytes.data() + at) == LongLength)
            frame = frameAt(false);
        if (!frame)
            break;
        const Kind kind = frame->kind;
        const QByteArrayView body = bytes.sliced(at + frame->bodyAt, frame->bodySize);
        if (first) {
            const std::optional<Header> header =
                kind == Kind::Header ? readHeader(body, &version) : std::nullopt;
            if (!header)
                return std::nullopt;
            parsed.header = *header;
            parsed.format = header->format;
            parsed.version = version;
            first = false;
        } else {
            const std::optional<Record> record = readChange(kind, body, version);
            // A record can have a good checksum and still a body that does not read. Stopping
            // before at moves on makes damaged true for it as well.
            if (!record)
                break;
            // Taken before the append, the count is the index this record is about to get.
            if (record->kind == Kind::Snapshot)
                parsed.lastSnapshot = parsed.records.size();
            if (record->kind == Kind::Format)
                parsed.format = record->format;
            parsed.records.append(*record);
        }
        at += frame->bodyAt + frame->bodySize + 4;
    }
    if (first)
        return std::nullopt;
    parsed.damaged = at < bytes.size();
    return parsed;
}

// A snapshot makes the file unnecessary, and a text without a file starts empty.
bool needsBaseFile(const Parsed &parsed) {
    return parsed.lastSnapshot < 0 && parsed.header.file.has_value();
}

// Starts from the last snapshot, else from base, else from an empty text when the header names no
// file. Gives nothing when the base is needed but was not passed.
std::optional<Replayed> replay(const Parsed &parsed, std::optional<QByteArrayView> base) {
    QByteArrayView start;
    qsizetype from = 0;
    if (parsed.lastSnapshot >= 0) {
        start = parsed.records[parsed.lastSnapshot].bytes;
        from = parsed.lastSnapshot + 1;
    } else if (parsed.header.file) {
        if (!base)
            return std::nullopt;
        start = *base;
    }
    GapText text(start);
    Replayed result;
    // Ends at the first change that does not fit, leaving complete false and the text as it was
    // just before that change. Format and Saving records do not alter the text.
    for (qsizetype i = from; i < parsed.records.size() && result.complete; ++i) {
        const Record &record = parsed.records[i];
        if (record.kind == Kind::Insert)
            result.complete = text.insert(record.position, record.bytes);
        else if (record.kind == Kind::Delete)
            result.complete = text.erase(record.position, record.length);
    }
    result.text = text.text();
    return result;
}

// Unlike replay(), goes on past a change that does not fit, counts it and keeps the bytes of a
// skipped insertion for the caller. start must already be the text at the last snapshot, if there
// is one, since the changes before it are left out.
Rebuilt replayWhereItFits(const Parsed &parsed, QByteArrayView start) {
    GapText text(start);
    Rebuilt result;
    for (qsizetype i = parsed.lastSnapshot + 1; i < parsed.records.size(); ++i) {
        const Record &record = parsed.records[i];
        bool fits = true;
        if (record.kind == Kind::Insert)
            fits = text.insert(record.position, record.bytes);
        else if (record.kind == Kind::Delete)
            fits = text.erase(record.position, record.length);
        else
            continue;
        if (fits) {
            ++result.applied;
            continue;
        }
        ++result.skipped;
        if (record.kind == Kind::Insert && !record.bytes.isEmpty())
            result.skippedInsertions.append(record.bytes.toByteArray());
    }
    result.text = text.text();
    return result;
}

// Works without any base text, from the changes after the last snapshot alone. Inserting "ab" at 5
// sets end to 7; deleting 1 byte at 6 leaves "a" and end 6; inserting "c" at 6 then makes the
// piece "ac".
QList<QByteArray> insertedPieces(const Parsed &parsed) {
    QList<QByteArray> pieces;
    qint64 end = -1; // where the last insertion ended
    for (qsizetype i = parsed.lastSnapshot + 1; i < parsed.records.size(); ++i) {
        const Record &record = parsed.records[i];
        // Backspace at the end of the piece takes back what it typed.
        if (record.kind == Kind::Delete && !pieces.isEmpty() &&
            record.position + record.length == end && record.length <= pieces.last().size()) {
            pieces.last().chop(record.length);
            end = record.position;
            continue;
        }
        if (record.kind != Kind::Insert || record.bytes.isEmpty())
            continue;
        // Typing goes on where the last key ended: one piece.
        if (record.position == end && !pieces.isEmpty())
            pieces.last().append(record.bytes);
        else
            pieces.append(record.bytes.toByteArray());
        end = record.position + record.bytes.size();
    }
    // A piece taken back entirely stays in the list as an empty one during the loop, so that
    // typing at the same place can fill it again; only now can the empty ones go.
    pieces.removeAll(QByteArray());
    return pieces;
}

} // namespace journal
