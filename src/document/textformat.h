#pragma once
// The document file format. A file that starts with a UTF-16 or UTF-32
// byte-order mark and is well-formed in that encoding is such text; a file
// whose bytes are valid UTF-8, or valid UTF-8 but for a few stray bytes, is
// UTF-8 (a byte-order mark at its start is kept aside and written back);
// any other file is text of the legacy ANSI code page. Line breaks stay as
// the file has them; the first one tells which kind a typed line break gets.
// Inside the Editor the text is UTF-8, so a UTF-8 file goes in as its own
// bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

class SingleByteCodePage;

// The values are stored in journals: new ones go at the end.
enum class TextEncoding { Utf8, LegacyAnsi, Utf16Le, Utf16Be, Utf32Le, Utf32Be };
enum class LineBreak { CrLf, Lf, Cr };

struct DocumentFormat {
    // LegacyAnsi stands for any single-byte code page: codePage names it
    // when the user chose another than the locale's legacy ANSI page.
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;
    LineBreak lineBreak = LineBreak::CrLf; // a new document, or a file without any
    QByteArray codePage;                   // empty: the legacy ANSI page
    friend bool operator==(const DocumentFormat &, const DocumentFormat &) = default;
};

struct DecodedText {
    QByteArray utf8; // the Editor's text
    DocumentFormat format;
};

bool isValidUtf8(QByteArrayView bytes);

// How far bytes are UTF-8: the well-formed sequences of two to four bytes,
// and the bytes that belong to no well-formed sequence.
struct Utf8Census {
    qsizetype multiByte = 0;
    qsizetype invalid = 0;
};
Utf8Census utf8Census(QByteArrayView bytes);
// A text is UTF-8 when it is valid UTF-8, or when it has at least one
// multi-byte character and no more stray bytes than multi-byte characters:
// a UTF-8 file with a few stray bytes. Those bytes stay raw in the Editor
// and are written back as they were.
bool isMostlyUtf8(QByteArrayView bytes);
// The kind of the first line break; CR LF when there is none.
LineBreak firstLineBreak(QByteArrayView bytes);

// The encoding whose byte-order mark bytes start with, and the mark's size.
// FF FE 00 00 is UTF-32 LE's mark, though UTF-16 LE's FF FE starts it too:
// decodeFile falls back to UTF-16 LE when the rest is no UTF-32.
struct ByteOrderMark {
    TextEncoding encoding;
    qsizetype size;
};
std::optional<ByteOrderMark> byteOrderMarkOf(QByteArrayView bytes);
// The mark an encoding writes; empty for single-byte pages.
QByteArrayView byteOrderMarkBytes(TextEncoding encoding);
// UTF-16 and UTF-32 keep two or four bytes per unit.
bool isWideEncoding(TextEncoding encoding);

// The file's bytes as Editor text. A UTF-8 file's buffer is handed on as it
// is (only a byte-order mark is taken off). A file without a mark whose NUL
// bytes fall as UTF-16's do for Latin text (every second byte, mostly) is
// read as UTF-16 LE or BE when it is well-formed, and written back so.
DecodedText decodeFile(QByteArray bytes, const SingleByteCodePage &legacyPage);

// The file's bytes read in the given encoding, as the user chooses it: its
// byte-order mark, if the bytes start with it, is taken off and written
// back. UTF-8 keeps stray bytes as they are; a single-byte page takes every
// byte. nullopt when the bytes are no well-formed UTF-16 or UTF-32 (an odd
// length, a lone surrogate, a value above U+10FFFF): they could not be
// written back as they are. The format's code page is left empty.
std::optional<DecodedText> decodeAs(QByteArray bytes, TextEncoding encoding,
                                    const SingleByteCodePage &page);

// The Editor text as file bytes; nullopt when the text holds a character
// the encoding cannot store: one that a single-byte page lacks, or a stray
// byte kept from a UTF-8 file in a UTF-16 or UTF-32 text (a single-byte page
// writes a stray byte as it is). page: the single-byte page of a LegacyAnsi
// format.
std::optional<QByteArray> encodeText(QByteArrayView utf8, const DocumentFormat &format,
                                     const SingleByteCodePage &page);

// The text with every line break (CR LF, LF, or a CR alone) made lineBreak.
QByteArray withLineBreaks(QByteArrayView utf8, LineBreak lineBreak);
