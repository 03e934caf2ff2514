#pragma once
// What the file format cases and the encoding choice cases share: the
// format's types as test data, and short names of the encodings for their
// tables.

#include "document/textformat.h"

#include <QMetaType>

Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(LineBreak)
Q_DECLARE_METATYPE(DocumentFormat)

constexpr auto U8 = TextEncoding::Utf8;
constexpr auto Ansi = TextEncoding::LegacyAnsi;
constexpr auto U16L = TextEncoding::Utf16Le;
constexpr auto U16B = TextEncoding::Utf16Be;
constexpr auto U32L = TextEncoding::Utf32Le;
constexpr auto U32B = TextEncoding::Utf32Be;
