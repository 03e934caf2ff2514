#include "document/textformat.h"

#include "base/largepages.h"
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

DecodedText decodeFile(QByteArray bytes, const SingleByteCodePage &legacyPage) {
    DecodedText result;
    result.format.lineBreak = firstLineBreak(bytes);
    // The byte-order mark is no character of the text and does not count.
    const bool bom = bytes.startsWith(Bom);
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
    qsizetype size = 0;
    for (char b : std::as_const(bytes))
        size += legacyPage.utf8(uchar(b)).size();
    result.utf8.resize(size);
    adviseHugePages(result.utf8);
    char *out = result.utf8.data();
    for (char b : std::as_const(bytes)) {
        const QByteArrayView c = legacyPage.utf8(uchar(b));
        if (c.size() == 1)
            *out++ = c.front();
        else
            out = std::copy(c.begin(), c.end(), out);
    }
    return result;
}

std::optional<QByteArray> encodeText(QByteArrayView utf8, const DocumentFormat &format,
                                     const SingleByteCodePage &legacyPage) {
    if (format.encoding == TextEncoding::Utf8) {
        QByteArray out;
        out.reserve(utf8.size() + (format.byteOrderMark ? 3 : 0));
        adviseHugePages(out);
        if (format.byteOrderMark)
            out.append(Bom, 3);
        out.append(utf8);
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
        if (!legacyPage.fromUnicode(c, &byte))
            return std::nullopt;
        *dst++ = char(byte);
        p += n;
    }
    out.truncate(dst - out.data());
    return out;
}
