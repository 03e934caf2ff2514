#pragma once
// The edit journal's file format, and reading it back.
//
// A journal is a row of records, each
//     u32 length of the body | u8 kind | body | u32 CRC-32 of kind and body
// in little-endian order; a body of 4 GiB - 1 bytes or more has the length
// word LongLength and then its length as a u64 before the kind byte. The
// first record is the header: the document's name, its format and the file
// it was loaded from or saved to (size, modification time, and the size
// and a fingerprint of its decoded text), if its text is that file's, and a
// hash of the file's whole content. Then come the changes, in the Editor's
// byte positions of its UTF-8 text:
//     Insert   i64 position | the bytes
//     Delete   i64 position | i64 length
//     Snapshot the whole text, in place of everything before
//     Format   encoding | byte-order mark | line break | code page (from
//              version 3)
//     Saving   u64 content hash | i64 size | native path: the text as it
//              stands is being written to that file, with that content
// A record that is cut off or fails its checksum ends the journal: a reader
// keeps every complete record before it.

#include "document/textformat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

namespace journal {

enum class Kind : quint8 {
    Header = 'H',
    Insert = 'I',
    Delete = 'D',
    Snapshot = 'S',
    Format = 'F',
    Saving = 'W',
};

// Headers of version 1 have no content hash; from version 3 a format holds
// its code page and a file stamp the encoding its bytes were read in.
constexpr quint16 Version = 3;
// Length word, kind byte and checksum around a body shorter than LongLength.
constexpr qint64 RecordOverhead = 4 + 1 + 4;
// The length word of a body whose length follows in 64 bits.
constexpr quint32 LongLength = 0xFFFFFFFF;
// Bodies above this are damage, not text (the Editor holds less).
constexpr qint64 MaxBody = qint64(1) << 40;

quint32 checksum(QByteArrayView kindAndBody, quint32 previous = 0);

// What the base file was when the journal began: the recovered text may be
// built on it only while it is the same.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 textSize = 0;     // of its decoded text
    quint32 fingerprint = 0; // of its decoded text, see textFingerprint
    QByteArray codePage;     // the single-byte page it was decoded with
    // contentHash of the file's bytes; absent in journals of version 1.
    std::optional<quint64> contentHash;
    // The encoding its bytes were read in (chosen by the user, or the one
    // the document was saved in); absent: as Open reads them, as journals
    // before version 3 always are.
    std::optional<TextEncoding> decodedAs;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// A quick sign of a text: its size and the checksum of its first and last
// 64 KiB. Cheap at any size, and enough to tell another decoding or another
// file of the same size and time apart.
quint32 textFingerprint(QByteArrayView text);

struct Header {
    QByteArray path; // native bytes; empty for Untitled
    DocumentFormat format;
    std::optional<FileStamp> file;
    friend bool operator==(const Header &, const Header &) = default;
};

// Written in the journal's version; earlier ones only where a journal read
// is written back as it was.
QByteArray headerBody(const Header &header, quint16 version = Version);
QByteArray formatBody(const DocumentFormat &format, quint16 version = Version);
QByteArray savingBody(quint64 hash, qint64 size, QByteArrayView nativePath);
// The length word and kind byte in front of a body of bodySize bytes.
QByteArray recordPrefix(Kind kind, qint64 bodySize);
// What a record's prefix at the start of bytes says: its kind, where its
// body starts and how long it is. nullopt when the prefix is cut off.
// extended: read LongLength as the extended form (else as a length of its
// own, as a writer before the extended form wrote it).
struct RecordFrame {
    Kind kind = Kind::Insert;
    qint64 bodyAt = 0;
    qint64 bodySize = 0;
};
std::optional<RecordFrame> readRecordPrefix(QByteArrayView bytes, bool extended = true);
// The bytes a record of a body of bodySize bytes takes in the journal.
qint64 recordSize(qint64 bodySize);
// The checksum after a body: over the kind byte and the body pieces.
QByteArray recordSuffix(Kind kind, std::initializer_list<QByteArrayView> body);

struct Record {
    Kind kind = Kind::Insert;
    qint64 position = 0;   // Insert, Delete
    qint64 length = 0;     // Delete; Saving: the file's size
    QByteArrayView bytes;  // Insert, Snapshot; Saving: the path. Into the journal's bytes
    DocumentFormat format; // Format
    quint64 hash = 0;      // Saving
};

struct Parsed {
    quint16 version = Version; // of the header
    Header header;
    QList<Record> records;       // every complete record after the header
    qsizetype lastSnapshot = -1; // index in records, or -1
    DocumentFormat format;       // as the last Format record left it
    bool damaged = false;        // bytes after the last complete record
};

// nullopt when not even the header is whole. The records view bytes.
std::optional<Parsed> parse(QByteArrayView bytes);

// Whether the text comes from the journal alone (a snapshot), not from the
// base file. Untitled text without a snapshot starts empty.
bool needsBaseFile(const Parsed &parsed);

struct Replayed {
    QByteArray text;
    bool complete = true; // false: a change did not fit and replay stopped there
};
// The text the journal ends with, starting from base where it needs the
// base file's decoded text (nullopt there when it is not given).
std::optional<Replayed> replay(const Parsed &parsed, std::optional<QByteArrayView> base);

// For a journal whose base is lost: its changes applied to another text
// (the file as it is now) wherever they fit, skipping those that do not.
struct Rebuilt {
    QByteArray text;
    qsizetype applied = 0;
    qsizetype skipped = 0;
    QList<QByteArray> skippedInsertions; // the text of skipped insertions
};
Rebuilt replayWhereItFits(const Parsed &parsed, QByteArrayView text);
// The text the user inserted (typed, pasted, replaced) after the last
// snapshot, one piece per run of adjacent insertions, in their order.
QList<QByteArray> insertedPieces(const Parsed &parsed);

} // namespace journal
