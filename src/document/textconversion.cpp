#include "document/textconversion.h"
#include "base/largepages.h"
#include "base/utf8.h"

#include "document/codepage.h"

#include <QChar>
#include <cstring>

namespace {
constexpr char32_t Invalid = 0xFFFFFFFF;

// One UTF-8 sequence at p (p < end, *p >= 0x80). An ill-formed sequence is
// one byte of its own that no map changes.
char32_t decode(const uchar *p, const uchar *end, int *length) {
    const uchar b = *p;
    int n = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        c = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        c = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        c = b & 0x07;
        least = 0x10000;
    } else {
        *length = 1;
        return Invalid;
    }
    if (end - p < n) {
        *length = 1;
        return Invalid;
    }
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *length = 1;
            return Invalid;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        *length = 1;
        return Invalid;
    }
    *length = n;
    return c;
}

bool isLead(char b) { return (uchar(b) & 0xC0) != 0x80; }
} // namespace

qsizetype TextChange::mapPosition(QByteArrayView oldText, qsizetype position) const {
    if (position <= from)
        return position;
    if (position >= to)
        return position + replacement.size() - (to - from);
    qsizetype characters = 0;
    for (qsizetype i = from; i < position; ++i)
        characters += isLead(oldText[i]);
    qsizetype i = 0;
    while (i < replacement.size() && characters > 0) {
        ++i;
        while (i < replacement.size() && !isLead(replacement[i]))
            ++i;
        --characters;
    }
    return from + i;
}

bool CharacterMap::keepsAscii() const {
    for (char32_t c = 0; c < 128; ++c)
        if (m_table[c] != c)
            return false;
    return true;
}

std::optional<TextChange> CharacterMap::apply(QByteArrayView utf8) const {
    const auto *begin = reinterpret_cast<const uchar *>(utf8.data());
    const uchar *const end = begin + utf8.size();
    char32_t mapped = 0;
    int length = 1;
    // The next character from p on that changes, or end; reads nothing
    // into the output, so an unchanged text costs no copy.
    // Where ASCII stays as it is (every code-page map), runs of it are
    // passed over eight bytes at a time.
    const bool asciiKept = keepsAscii();
    auto nextChange = [&](const uchar *p) {
        while (p < end) {
            if (asciiKept) {
                while (end - p >= 8) {
                    quint64 block;
                    std::memcpy(&block, p, 8);
                    if (block & 0x8080808080808080ULL)
                        break;
                    p += 8;
                }
                if (p == end)
                    break;
            }
            if (*p < 0x80) {
                length = 1;
                mapped = m_table[*p];
                if (mapped != *p)
                    return p;
            } else if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
                length = 2;
                const char32_t c = (char32_t(*p & 0x1F) << 6) | (p[1] & 0x3F);
                mapped = m_table[c];
                if (mapped != c)
                    return p;
            } else {
                const char32_t c = decode(p, end, &length);
                mapped = c == Invalid ? c : mapOther(c);
                if (mapped != c)
                    return p;
            }
            p += length;
        }
        return p;
    };
    const uchar *p = nextChange(begin);
    if (p == end)
        return std::nullopt;

    TextChange change;
    change.from = p - begin;
    QByteArray &out = change.replacement;
    // Room for the rest of the text with some growth: characters may take
    // more bytes than before, and growing a buffer of megabytes step by step
    // would copy it again and again.
    out.resize((end - p) + (end - p) / 8 + 8);
    adviseHugePages(out);
    qsizetype written = 0;
    const uchar *copied = p; // input before this is in the output
    do {
        const qsizetype run = p - copied;
        if (written + run + 4 > out.size())
            out.resize(qMax(out.size() * 2, written + run + 4));
        std::memcpy(out.data() + written, copied, size_t(run));
        written += run;
        written += putUtf8(mapped, out.data() + written);
        copied = p + length;
        p = nextChange(copied);
    } while (p != end);
    // The span ends with the last change; what follows stays in place.
    out.resize(written);
    change.to = copied - begin;
    return change;
}

CaseMap::CaseMap(LetterCase letterCase, const QString &localeName,
                 const SingleByteCodePage *keepWithin)
    : m_case(letterCase), m_keepWithin(keepWithin) {
    const QString language = localeLanguage(localeName);
    m_turkic = language == u"tr" || language == u"az";
    for (char32_t c = 0; c < 128; ++c)
        m_table[c] = c;
    for (char32_t c = 'a'; c <= 'z'; ++c) {
        if (letterCase == LetterCase::Upper)
            m_table[c] = c - 'a' + 'A';
        else
            m_table[c - 'a' + 'A'] = c;
    }
    if (m_turkic) {
        if (letterCase == LetterCase::Upper)
            m_table['i'] = U'\u0130'; // dotted capital I
        else
            m_table['I'] = U'\u0131'; // dotless small i
    }
    uchar byte;
    for (char32_t c = 0; c < 128; ++c)
        if (keepWithin && m_table[c] != c && !keepWithin->fromUnicode(m_table[c], &byte))
            m_table[c] = c;
    for (char32_t c = 0x80; c < TableEnd; ++c)
        m_table[c] = CaseMap::mapOther(c);
}

char32_t CaseMap::caseForm(char32_t c) const {
    // QChar's mapping is Unicode's simple, one-character one, except that
    // it leaves the dotted capital I alone.
    if (c == U'\u0130' && m_case == LetterCase::Lower)
        return U'i';
    if (c == U'\u00B5') // micro sign: "5 µm" must not become "5 ΜM"
        return c;
    return m_case == LetterCase::Upper ? QChar::toUpper(c) : QChar::toLower(c);
}

char32_t CaseMap::mapOther(char32_t c) const {
    const char32_t mapped = caseForm(c);
    uchar byte;
    if (m_keepWithin && mapped != c && !m_keepWithin->fromUnicode(mapped, &byte))
        return c;
    return mapped;
}

std::optional<TextChange> changeCase(QByteArrayView utf8, LetterCase letterCase,
                                     const QString &localeName,
                                     const SingleByteCodePage *keepWithin) {
    return CaseMap(letterCase, localeName, keepWithin).apply(utf8);
}

CodePageMap::CodePageMap(const SingleByteCodePage &encodeWith,
                         const SingleByteCodePage &decodeWith) {
    m_table.fill(U'?');
    for (int b = 0; b < 256; ++b) {
        const char32_t from = encodeWith.toUnicode(uchar(b));
        const char32_t to = decodeWith.toUnicode(uchar(b));
        if (from < TableEnd)
            m_table[from] = to;
        else
            m_high.insert(from, to);
    }
}

char32_t CodePageMap::mapOther(char32_t c) const { return m_high.value(c, U'?'); }

std::optional<TextChange> convertCodePage(QByteArrayView utf8, CodePageDirection direction,
                                          const SingleByteCodePage &ansi,
                                          const SingleByteCodePage &oem) {
    if (direction == CodePageDirection::OemToAnsi)
        return CodePageMap(ansi, oem).apply(utf8);
    return CodePageMap(oem, ansi).apply(utf8);
}
