#include "document/textformat.h"

#include "base/largepages.h"
#include "base/utf8.h"
#include "document/codepage.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char Bom[] = "\xEF\xBB\xBF";

// Decodes one UTF-8 sequence at p (below end); returns its length, or 0 when
// it is not well-formed (overlong forms, surrogates and values above
// U+10FFFF are not).
int utf8Sequence(const uchar *p, const uchar *end, char32_t *out) {
    const uchar b0 = p[0];
    if (b0 < 0x80) {
        *out = b0;
        return 1;
    }
    int n;
    char32_t c;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return 0;
    *out = c;
    return n;
}
} // namespace

bool isValidUtf8(QByteArrayView bytes) {
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Plain ASCII goes eight bytes at a time.
        if (end - p >= 8) {
            quint64 block;
            std::memcpy(&block, p, 8);
            if (!(block & 0x8080808080808080ULL)) {
                p += 8;
                continue;
            }
        }
        char32_t c;
        const int n = utf8Sequence(p, end, &c);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

Utf8Census utf8Census(QByteArrayView bytes) {
    Utf8Census census;
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        char32_t c;
        const int n = utf8Sequence(p, end, &c);
        if (n == 0) {
            ++census.invalid;
            ++p;
            continue;
        }
        if (n > 1)
            ++census.multiByte;
        p += n;
    }
    return census;
}

bool isMostlyUtf8(QByteArrayView bytes) {
    if (isValidUtf8(bytes))
        return true;
    const Utf8Census census = utf8Census(bytes);
    return census.multiByte > 0 && census.invalid <= census.multiByte;
}

LineBreak firstLineBreak(QByteArrayView bytes) {
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    for (; p < end; ++p) {
        if (*p == '\n')
            return LineBreak::Lf;
        if (*p == '\r')
            return (p + 1 < end && p[1] == '\n') ? LineBreak::CrLf : LineBreak::Cr;
    }
    return LineBreak::CrLf;
}

std::optional<ByteOrderMark> byteOrderMarkOf(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return ByteOrderMark{TextEncoding::Utf8, 3};
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)))
        return ByteOrderMark{TextEncoding::Utf32Le, 4};
    if (bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return ByteOrderMark{TextEncoding::Utf32Be, 4};
    if (bytes.startsWith("\xFF\xFE"))
        return ByteOrderMark{TextEncoding::Utf16Le, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return ByteOrderMark{TextEncoding::Utf16Be, 2};
    return std::nullopt;
}

QByteArrayView byteOrderMarkBytes(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return {Bom, 3};
    case TextEncoding::Utf16Le:
        return {"\xFF\xFE", 2};
    case TextEncoding::Utf16Be:
        return {"\xFE\xFF", 2};
    case TextEncoding::Utf32Le:
        return {"\xFF\xFE\0\0", 4};
    case TextEncoding::Utf32Be:
        return {"\0\0\xFE\xFF", 4};
    case TextEncoding::LegacyAnsi:
        break;
    }
    return {};
}

bool isWideEncoding(TextEncoding encoding) {
    return encoding != TextEncoding::Utf8 && encoding != TextEncoding::LegacyAnsi;
}

namespace {
// The code points of UTF-16 or UTF-32 bytes as UTF-8; nullopt when they are
// not well-formed.
// Calls each(c) for the code points of UTF-16 or UTF-32 bytes; false when
// they are not well-formed.
template <typename Each> bool forEachWide(QByteArrayView bytes, TextEncoding encoding, Each each) {
    const bool utf32 = encoding == TextEncoding::Utf32Le || encoding == TextEncoding::Utf32Be;
    const bool big = encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf32Be;
    const qsizetype unit = utf32 ? 4 : 2;
    if (bytes.size() % unit != 0)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *end = p + bytes.size();
    const auto next = [&]() -> char32_t {
        char32_t v;
        if (utf32)
            v = big ? char32_t(p[0]) << 24 | char32_t(p[1]) << 16 | char32_t(p[2]) << 8 | p[3]
                    : char32_t(p[3]) << 24 | char32_t(p[2]) << 16 | char32_t(p[1]) << 8 | p[0];
        else
            v = big ? char32_t(p[0]) << 8 | p[1] : char32_t(p[1]) << 8 | p[0];
        p += unit;
        return v;
    };
    while (p < end) {
        char32_t c = next();
        if (!utf32 && c >= 0xD800 && c < 0xDC00) {
            if (p == end)
                return false;
            const char32_t low = next();
            if (low < 0xDC00 || low >= 0xE000)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        } else if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            return false;
        }
        each(c);
    }
    return true;
}

// The code points of UTF-16 or UTF-32 bytes as UTF-8; nullopt when they are
// not well-formed. Counted first, so that a large file takes no more room
// than its text.
std::optional<QByteArray> wideToUtf8(QByteArrayView bytes, TextEncoding encoding) {
    qsizetype size = 0;
    const auto count = [&size](char32_t c) {
        size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    };
    if (!forEachWide(bytes, encoding, count))
        return std::nullopt;
    QByteArray out(size, Qt::Uninitialized);
    adviseHugePages(out);
    char *dst = out.data();
    forEachWide(bytes, encoding, [&dst](char32_t c) { dst += putUtf8(c, dst); });
    return out;
}

// Writes c at dst in UTF-16 or UTF-32; returns the bytes written.
int putWide(char *dst, char32_t c, TextEncoding encoding) {
    const bool big = encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf32Be;
    const auto put = [&](char32_t v, int unit) {
        for (int i = 0; i < unit; ++i)
            *dst++ = char(v >> (8 * (big ? unit - 1 - i : i)));
    };
    if (encoding == TextEncoding::Utf32Le || encoding == TextEncoding::Utf32Be) {
        put(c, 4);
        return 4;
    }
    if (c >= 0x10000) {
        put(0xD800 + ((c - 0x10000) >> 10), 2);
        put(0xDC00 + ((c - 0x10000) & 0x3FF), 2);
        return 4;
    }
    put(c, 2);
    return 2;
}

QByteArray singleByteToUtf8(const QByteArray &bytes, const SingleByteCodePage &page) {
    QByteArray utf8;
    qsizetype size = 0;
    for (char b : bytes)
        size += page.utf8(uchar(b)).size();
    utf8.resize(size);
    adviseHugePages(utf8);
    char *out = utf8.data();
    for (char b : bytes) {
        const QByteArrayView c = page.utf8(uchar(b));
        if (c.size() == 1)
            *out++ = c.front();
        else
            out = std::copy(c.begin(), c.end(), out);
    }
    return utf8;
}
} // namespace

std::optional<DecodedText> decodeAs(QByteArray bytes, TextEncoding encoding,
                                    const SingleByteCodePage &page) {
    DecodedText result;
    result.format.encoding = encoding;
    const QByteArrayView mark = byteOrderMarkBytes(encoding);
    // UTF-16 LE's mark also starts UTF-32 LE's: the rest decides whether it is text.
    result.format.byteOrderMark = !mark.isEmpty() && bytes.startsWith(mark);
    const qsizetype skip = result.format.byteOrderMark ? mark.size() : 0;
    switch (encoding) {
    case TextEncoding::Utf8:
        bytes.remove(0, skip);
        result.utf8 = std::move(bytes);
        break;
    case TextEncoding::LegacyAnsi:
        result.utf8 = singleByteToUtf8(bytes, page);
        break;
    default: {
        std::optional<QByteArray> utf8 = wideToUtf8(QByteArrayView(bytes).sliced(skip), encoding);
        if (!utf8)
            return std::nullopt;
        result.utf8 = std::move(*utf8);
        break;
    }
    }
    // Of the text: in UTF-16 a line break's bytes are no CR or LF bytes.
    result.format.lineBreak = firstLineBreak(result.utf8);
    return result;
}

namespace {
// UTF-16 without a byte-order mark, told by where its NUL bytes are: text
// mostly of one script below U+0100 (Latin text, its spaces and line
// breaks) has a NUL as the high byte of most units and hardly ever as the
// low one. The first 64 KB decide.
std::optional<TextEncoding> unmarkedUtf16(QByteArrayView bytes) {
    // A few bytes tell nothing for sure: "a\0b\0" is UTF-8 too.
    if (bytes.size() < 16 || bytes.size() % 2 != 0)
        return std::nullopt;
    const qsizetype n = qMin<qsizetype>(bytes.size(), 1 << 16);
    qsizetype evenNul = 0;
    qsizetype oddNul = 0;
    for (qsizetype i = 0; i + 1 < n; i += 2) {
        evenNul += bytes[i] == '\0';
        oddNul += bytes[i + 1] == '\0';
    }
    const qsizetype units = n / 2;
    // At least 30% of the units with a NUL high byte, below 2% with a NUL low one.
    const auto pattern = [units](qsizetype high, qsizetype low) {
        return high * 10 >= units * 3 && low * 50 < units;
    };
    if (pattern(oddNul, evenNul))
        return TextEncoding::Utf16Le;
    if (pattern(evenNul, oddNul))
        return TextEncoding::Utf16Be;
    return std::nullopt;
}
} // namespace

DecodedText decodeFile(QByteArray bytes, const SingleByteCodePage &legacyPage) {
    const std::optional<ByteOrderMark> mark = byteOrderMarkOf(bytes);
    // Read only when well-formed, so that it is written back as it is, and
    // when it gives text: no NUL, no control character but tab and line breaks.
    if (!mark)
        if (const std::optional<TextEncoding> wide = unmarkedUtf16(bytes))
            if (std::optional<DecodedText> text = decodeAs(bytes, *wide, legacyPage))
                if (std::none_of(text->utf8.cbegin(), text->utf8.cend(),
                                 [](char c) { return uchar(c) < 0x20 && (c < '\t' || c > '\r'); }))
                    return std::move(*text);
    if (mark && isWideEncoding(mark->encoding)) {
        if (std::optional<DecodedText> text = decodeAs(bytes, mark->encoding, legacyPage))
            return std::move(*text);
        if (mark->encoding == TextEncoding::Utf32Le)
            if (std::optional<DecodedText> text =
                    decodeAs(bytes, TextEncoding::Utf16Le, legacyPage))
                return std::move(*text);
        // Malformed after its mark: read as any other file, so that it saves back as it is.
    }
    DecodedText result;
    result.format.lineBreak = firstLineBreak(bytes);
    // The byte-order mark is no character of the text and does not count.
    const bool bom = mark && mark->encoding == TextEncoding::Utf8;
    if (isMostlyUtf8(QByteArrayView(bytes).sliced(bom ? 3 : 0))) {
        result.format.encoding = TextEncoding::Utf8;
        if (bom) {
            result.format.byteOrderMark = true;
            bytes.remove(0, 3);
        }
        result.utf8 = std::move(bytes);
        return result;
    }
    result.format.encoding = TextEncoding::LegacyAnsi;
    // Text of another script than the locale's page (Russian under an
    // English locale), as the detector tells it, is read in its own page,
    // but only when that page writes the same bytes back.
    const QByteArray detected = detectedNonLatinPage(bytes);
    if (!detected.isEmpty() && detected != legacyPage.name()) {
        const SingleByteCodePage &page = singleBytePage(detected);
        QByteArray utf8 = singleByteToUtf8(bytes, page);
        DocumentFormat format = result.format;
        format.codePage = detected;
        if (encodeText(utf8, format, page) == bytes) {
            result.format = format;
            result.utf8 = std::move(utf8);
            return result;
        }
    }
    result.utf8 = singleByteToUtf8(bytes, legacyPage);
    return result;
}

std::optional<QByteArray> encodeText(QByteArrayView utf8, const DocumentFormat &format,
                                     const SingleByteCodePage &page) {
    if (format.encoding == TextEncoding::Utf8) {
        QByteArray out;
        out.reserve(utf8.size() + (format.byteOrderMark ? 3 : 0));
        adviseHugePages(out);
        if (format.byteOrderMark)
            out.append(Bom, 3);
        out.append(utf8);
        return out;
    }
    if (isWideEncoding(format.encoding)) {
        const bool utf32 =
            format.encoding == TextEncoding::Utf32Le || format.encoding == TextEncoding::Utf32Be;
        // Each UTF-8 byte gives at most two bytes of UTF-16, four of UTF-32.
        const QByteArrayView mark =
            format.byteOrderMark ? byteOrderMarkBytes(format.encoding) : QByteArrayView();
        QByteArray out(mark.size() + utf8.size() * (utf32 ? 4 : 2), Qt::Uninitialized);
        adviseHugePages(out);
        char *dst = std::copy(mark.begin(), mark.end(), out.data());
        const auto *p = reinterpret_cast<const uchar *>(utf8.data());
        const auto *end = p + utf8.size();
        const int unit = utf32 ? 4 : 2;
        // Where the ASCII byte goes in its unit; the other bytes are zero.
        const int low = format.encoding == TextEncoding::Utf16Be   ? 1
                        : format.encoding == TextEncoding::Utf32Be ? 3
                                                                   : 0;
        while (p < end) {
            // ASCII eight characters at a time.
            if (end - p >= 8) {
                quint64 block;
                std::memcpy(&block, p, 8);
                if (!(block & 0x8080808080808080ULL)) {
                    std::memset(dst, 0, size_t(8 * unit));
                    for (int i = 0; i < 8; ++i)
                        dst[i * unit + low] = char(p[i]);
                    dst += 8 * unit;
                    p += 8;
                    continue;
                }
            }
            char32_t c;
            const int n = utf8Sequence(p, end, &c);
            // A stray byte has no character that UTF-16 or UTF-32 could hold.
            if (n == 0)
                return std::nullopt;
            dst += putWide(dst, c, format.encoding);
            p += n;
        }
        out.truncate(dst - out.data());
        return out;
    }
    QByteArray out(utf8.size(), Qt::Uninitialized);
    adviseHugePages(out);
    char *dst = out.data();
    const auto *p = reinterpret_cast<const uchar *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        // ASCII is the same byte in every legacy page: eight at a time.
        if (end - p >= 8) {
            quint64 block;
            std::memcpy(&block, p, 8);
            if (!(block & 0x8080808080808080ULL)) {
                std::memcpy(dst, p, 8);
                dst += 8;
                p += 8;
                continue;
            }
        }
        char32_t c;
        const int n = utf8Sequence(p, end, &c);
        if (n == 0) {
            // A stray byte kept from a UTF-8 file goes back as it came.
            *dst++ = char(*p++);
            continue;
        }
        uchar byte;
        if (!page.fromUnicode(c, &byte))
            return std::nullopt;
        *dst++ = char(byte);
        p += n;
    }
    out.truncate(dst - out.data());
    return out;
}

QByteArray withLineBreaks(QByteArrayView utf8, LineBreak lineBreak) {
    const QByteArrayView breakBytes = lineBreak == LineBreak::CrLf ? QByteArrayView("\r\n")
                                      : lineBreak == LineBreak::Lf ? QByteArrayView("\n")
                                                                   : QByteArrayView("\r");
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 16);
    adviseHugePages(out);
    const char *p = utf8.data();
    const char *end = p + utf8.size();
    while (p < end) {
        const char *stop = p;
        while (stop < end && *stop != '\r' && *stop != '\n')
            ++stop;
        out.append(p, stop - p);
        if (stop == end)
            break;
        out.append(breakBytes);
        p = stop + ((*stop == '\r' && stop + 1 < end && stop[1] == '\n') ? 2 : 1);
    }
    return out;
}
