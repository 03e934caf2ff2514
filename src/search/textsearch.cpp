/*
 * Finds text in UTF-8 bytes by one of two routes: a plain byte search when case matters, or a
 * comparison of decoded, folded characters when it does not. The constructor prepares the needle
 * for its route, next() checks the arguments and picks the route, and the forward, backward and
 * counting searches are loops over next(). Both routes share one whole word test, which decodes
 * the characters on either side of an occurrence. Every decoding step moves on at least one byte,
 * so broken input cannot stall a scan.
 */
#include "search/textsearch.h"

#include <QChar>

#include <cstring>
#include <string.h>

namespace search {
namespace {

// A byte that is not part of valid UTF-8 decodes to a value beyond Unicode,
// so it equals only itself and folds to itself.
constexpr char32_t InvalidBase = 0x110000;

// Decodes the character starting at p; returns its length in bytes (>= 1).
int decodeAt(const uchar *p, qsizetype avail, char32_t &cp) {
    const uchar b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    int len;
    char32_t value;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        // min is the smallest value that needs this length; the check after the loop uses it to
        // turn down overlong forms. E0 80 AF gives 0x2F, below 0x800, so E0 counts as a stray
        // byte.
        len = 2, value = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, value = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, value = b & 0x07, min = 0x10000;
    } else {
        cp = InvalidBase + b;
        return 1;
    }
    // A sequence cut off by the end of the view must be caught before the loop reads its missing
    // bytes.
    if (avail < len) {
        cp = InvalidBase + b;
        return 1;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. On a bad byte only
    // the lead is consumed, so decoding resumes at the very next byte.
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            cp = InvalidBase + b;
            return 1;
        }
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        cp = InvalidBase + b;
        return 1;
    }
    cp = value;
    return len;
}

// The character that ends right before pos (pos > 0).
char32_t decodeBefore(const uchar *p, qsizetype pos) {
    qsizetype lead = pos - 1;
    // Steps back over at most three continuation bytes, as a character has no more than four
    // bytes.
    while (lead > 0 && pos - lead < 4 && (p[lead] & 0xC0) == 0x80)
        --lead;
    char32_t cp;
    // The decoded character counts only if it ends exactly at pos. With 41 80 before pos, the 41
    // decodes to one byte instead of two, so the 80 stands for itself.
    if (decodeAt(p + lead, pos - lead, cp) == pos - lead)
        return cp;
    return InvalidBase + p[pos - 1];
}

struct AsciiFold {
    std::array<uchar, 128> table{};
    constexpr AsciiFold() {
        for (int c = 0; c < 128; ++c)
            table[c] = uchar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
};
constexpr AsciiFold Ascii;

// Values from InvalidBase up are no code points and must not reach Qt's folding.
inline char32_t fold(char32_t cp) {
    if (cp < 0x80)
        return Ascii.table[cp];
    if (cp >= InvalidBase)
        return cp;
    return QChar::toCaseFolded(cp);
}

// The start and the end of the text count as boundaries, so an occurrence there needs a check on
// its other side only.
bool wordBoundaries(const uchar *p, qsizetype size, qsizetype pos, qsizetype len) {
    if (pos > 0 && isWordChar(decodeBefore(p, pos)))
        return false;
    if (pos + len < size) {
        char32_t after;
        decodeAt(p + pos + len, size - pos - len, after);
        if (isWordChar(after))
            return false;
    }
    return true;
}

} // namespace

bool isWordChar(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    if (c >= InvalidBase)
        return false;
    return QChar::isLetter(c) || QChar::isDigit(c) || QChar::isMark(c);
}

// pos must not lie past the end of text, since the byte before it is read.
bool isWholeWordAt(QByteArrayView text, qsizetype pos, qsizetype len) {
    return wordBoundaries(reinterpret_cast<const uchar *>(text.data()), text.size(), pos, len);
}

Searcher::Searcher(QByteArrayView needle, int flags)
    : m_needle(needle.toByteArray()), m_wholeWord(flags & WholeWord),
      m_matchCase(flags & MatchCase) {
    // An empty needle has to leave here, because front() below needs at least one character.
    if (m_matchCase || needle.isEmpty())
        return;
    m_folded.reserve(size_t(needle.size()));
    const auto *n = reinterpret_cast<const uchar *>(needle.data());
    for (qsizetype i = 0; i < needle.size();) {
        char32_t cp;
        i += decodeAt(n + i, needle.size() - i, cp);
        m_folded.push_back(fold(cp));
    }
    const char32_t first = m_folded.front();
    // Bytes at which a character folding to the first one may begin: the
    // ASCII bytes that fold to it and every byte that leads a longer
    // sequence (decoded to be sure). Continuation bytes are skipped.
    for (int b = 0; b < 0x80; ++b)
        m_candidate[b] = Ascii.table[b] == first;
    // For the needle "k", the Kelvin sign E2 84 AA also folds to k, so E2 must be a candidate.
    for (int b = 0xC0; b < 0x100; ++b)
        m_candidate[b] = true;
    if (first >= InvalidBase)
        m_candidate[first - InvalidBase] = true;
}

Match Searcher::nextExact(const uchar *p, qsizetype size, qsizetype from) const {
    const qsizetype n = m_needle.size();
    for (qsizetype pos = from; pos + n <= size;) {
        const void *hit = memmem(p + pos, size_t(size - pos), m_needle.constData(), size_t(n));
        if (!hit)
            break;
        pos = static_cast<const uchar *>(hit) - p;
        if (!m_wholeWord || wordBoundaries(p, size, pos, n))
            return {pos, n};
        // Goes on one byte later, not after the rejected occurrence, because a good one may
        // overlap it. In "ba a a", whole word "a a" fails at 1 and succeeds at 3.
        ++pos;
    }
    return {};
}

// The length in bytes of the occurrence that begins at pos, or -1.
qsizetype Searcher::foldedMatchAt(const uchar *p, qsizetype size, qsizetype pos) const {
    // k advances by the text's own character lengths, so the result can differ from the needle's
    // size: "straße" has 7 bytes, but its match "STRAẞE" gives 8.
    qsizetype k = pos;
    for (char32_t want : m_folded) {
        if (k >= size)
            return -1;
        const uchar b = p[k];
        if (b < 0x80) {
            if (Ascii.table[b] != want)
                return -1;
            ++k;
            continue;
        }
        char32_t cp;
        k += decodeAt(p + k, size - k, cp);
        if (fold(cp) != want)
            return -1;
    }
    return k - pos;
}

Match Searcher::nextFolded(const uchar *p, qsizetype size, qsizetype from) const {
    qsizetype i = from;
    while (i < size) {
        while (i < size && !m_candidate[p[i]])
            ++i;
        if (i >= size)
            break;
        const qsizetype len = foldedMatchAt(p, size, i);
        if (len >= 0 && (!m_wholeWord || wordBoundaries(p, size, i, len)))
            return {i, len};
        // Step over the whole character at i.
        char32_t cp;
        // Stepping by characters keeps a needle that starts with a stray continuation byte from
        // matching inside a valid character.
        i += p[i] < 0x80 ? 1 : decodeAt(p + i, size - i, cp);
    }
    return {};
}

Match Searcher::next(QByteArrayView text, qsizetype from) const {
    // An empty needle would give matches of length 0, and the loops that continue at position +
    // length would never move on.
    if (m_needle.isEmpty() || from < 0 || from > text.size())
        return {};
    const auto *p = reinterpret_cast<const uchar *>(text.data());
    if (m_matchCase)
        return nextExact(p, text.size(), from);
    return nextFolded(p, text.size(), from);
}

void Searcher::forEach(QByteArrayView text, qsizetype from, qsizetype to,
                       const std::function<void(const Match &)> &found) const {
    // Only the beginning is held against to; an occurrence may end beyond it.
    for (Match m = next(text, from); m.found() && m.position < to;
         m = next(text, m.position + m.length))
        found(m);
}

Match Searcher::previous(QByteArrayView text, qsizetype before) const {
    if (m_needle.isEmpty())
        return {};
    before = qBound<qsizetype>(0, before, text.size());
    // The bytes just after an occurrence that ends at before decide whether
    // it ends a word; nothing further is read.
    const QByteArrayView view = text.first(qMin(text.size(), before + 4));
    // Occurrences outside the window begin earlier than those in it, so the first window with a
    // hit holds the answer. With before at 100000, low is 34464, then 0, where the search ends
    // either way.
    for (qsizetype window = 1 << 16;; window *= 2) {
        const qsizetype low = qMax<qsizetype>(0, before - window);
        Match best;
        // Every place an occurrence begins, overlapping ones too.
        for (Match m = next(view, low); m.found() && m.position < before;
             m = next(view, m.position + 1))
            if (m.position + m.length <= before)
                best = m;
        if (best.found() || low == 0)
            return best;
    }
}

qsizetype Searcher::count(QByteArrayView text) const {
    qsizetype n = 0;
    for (Match m = next(text, 0); m.found(); m = next(text, m.position + m.length))
        ++n;
    return n;
}

// Prepares the needle anew on each call; for repeated searches keep a Searcher.
Match findText(QByteArrayView text, qsizetype from, QByteArrayView needle, int flags) {
    return Searcher(needle, flags).next(text, from);
}

QString notFoundMessage(const QString &searchText) {
    return QLatin1Char('"') + searchText + QLatin1String("\" Not Found!");
}

QString replaceQuestion(const QString &searchText, const QString &replacement) {
    return QLatin1Char('"') + searchText + QLatin1String("\" Found \"") + replacement +
           QLatin1String("\" Replace?");
}

QString occurrencesMessage(const QString &searchText, qsizetype count) {
    // The last two values go in with a single arg() call, so a search text containing "%2" is
    // shown as typed and not filled in.
    return QStringLiteral("%1 %2 of \"%3\"")
        .arg(count)
        .arg(count == 1 ? QLatin1String("occurrence") : QLatin1String("occurrences"), searchText);
}

QString noSearchTextMessage() {
    return QStringLiteral("Nothing to highlight yet: search for a text with Find (Ctrl+F) first.");
}

} // namespace search
