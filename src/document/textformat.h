#pragma once
// The document file format. A file whose bytes are valid UTF-8, or valid
// UTF-8 but for a few stray bytes, is UTF-8 (a byte-order mark at its start
// is kept aside and written back); any other file is text of the legacy
// ANSI code page. Line breaks stay as the file
// has them; the first one tells which kind a typed line break gets. Inside
// the Editor the text is UTF-8, so a UTF-8 file goes in as its own bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

class SingleByteCodePage;

enum class TextEncoding { Utf8, LegacyAnsi };
enum class LineBreak { CrLf, Lf, Cr };

struct DocumentFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;
    LineBreak lineBreak = LineBreak::CrLf; // a new document, or a file without any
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

// The file's bytes as Editor text. A UTF-8 file's buffer is handed on as it
// is (only a byte-order mark is taken off).
DecodedText decodeFile(QByteArray bytes, const SingleByteCodePage &legacyPage);

// The Editor text as file bytes; nullopt when a legacy document holds a
// character its code page cannot store. Stray bytes are written as they are.
std::optional<QByteArray> encodeText(QByteArrayView utf8, const DocumentFormat &format,
                                     const SingleByteCodePage &legacyPage);
