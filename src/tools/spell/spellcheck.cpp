/*
 * Finds words in UTF-8 bytes and runs the check loop over them. begin() turns a selection into a
 * byte range, next() walks that range and replaces or passes words until one must be asked about,
 * and an answer method deals with that spot before next() is called again. m_pos and m_end are
 * offsets into the target's current text, so replace() shifts them with each edit. Text changed by
 * other means during a run would leave them pointing at the wrong places.
 */
#include "tools/spell/spellcheck.h"

#include <QChar>

namespace {
constexpr char32_t Invalid = 0xFFFD;

// The code point at i and its length in bytes; a stray byte is one Invalid.
char32_t decodeAt(QByteArrayView t, qint64 i, int &len) {
    const auto b = uchar(t[i]);
    len = 1;
    if (b < 0x80)
        return b;
    int extra = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        return Invalid;
    }
    // A sequence cut off by the end of the text keeps len at 1, so the caller moves one byte on
    // and can pick up at the next good character.
    if (i + extra >= t.size())
        return Invalid;
    for (int k = 1; k <= extra; ++k) {
        const auto n = uchar(t[i + k]);
        if ((n & 0xC0) != 0x80)
            return Invalid;
        // Six bits per continuation byte: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9, with
        // len 2.
        c = (c << 6) | (n & 0x3F);
    }
    len = extra + 1;
    return c;
}

// Needs i > 0. It steps over at most three continuation bytes, the longest tail of a UTF-8
// character. For "a" followed by C3 A9, i = 3 gives 1.
qint64 previousStart(QByteArrayView t, qint64 i) {
    qint64 j = i - 1;
    for (int k = 0; k < 3 && j > 0 && (uchar(t[j]) & 0xC0) == 0x80; ++k)
        --j;
    return j;
}

bool isWordChar(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (c == Invalid)
        return false;
    if (QChar::isLetterOrNumber(c))
        return true;
    // Combining marks count, so a letter written as base plus accent does not split its word.
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

bool wordCharAt(QByteArrayView t, qint64 i) {
    if (i < 0 || i >= t.size())
        return false;
    int len = 0;
    return isWordChar(decodeAt(t, i, len));
}

bool isBreak(char c) { return c == '\n' || c == '\r'; }
} // namespace

// limit bounds only where the word starts; its end may lie beyond. With "don't stop" and limit 2
// the result is still 0 to 5.
std::optional<SpellWord> nextSpellWord(QByteArrayView t, qint64 from, qint64 limit) {
    limit = qMin(limit, t.size());
    qint64 i = qMax<qint64>(from, 0);
    int len = 0;
    while (i < limit && !isWordChar(decodeAt(t, i, len)))
        i += len;
    if (i >= limit)
        return std::nullopt;
    SpellWord w;
    w.start = i;
    bool letter = false, notUpper = false;
    while (i < t.size()) {
        const char32_t c = decodeAt(t, i, len);
        if (isWordChar(c)) {
            if (c < 0x80) {
                if (c >= '0' && c <= '9')
                    w.hasDigit = true;
                else
                    letter = true, notUpper |= (c >= 'a');
            } else if (QChar::isDigit(c)) {
                w.hasDigit = true;
            } else if (QChar::isLetter(c)) {
                letter = true;
                // Letters without case count as not upper, so a word in a caseless script is not
                // taken for capitals.
                notUpper |= !QChar::isUpper(c);
            }
            // An apostrophe is kept only when a word character follows: "dogs'" ends after the s.
            i += len;
        } else if (isApostrophe(c) && wordCharAt(t, i + len)) {
            i += len;
        } else {
            break;
        }
    }
    w.end = i;
    // Digits alone are not capitals: "B2B" gives true, "123" false.
    w.allCaps = letter && !notUpper;
    return w;
}

// A pos inside a multi-byte character first moves to its lead byte. An apostrophe is crossed only
// between two word characters, so pos 4 in "don't" leads back to 0.
qint64 spellWordStart(QByteArrayView t, qint64 pos) {
    pos = qBound<qint64>(0, pos, t.size());
    while (pos > 0 && pos < t.size() && (uchar(t[pos]) & 0xC0) == 0x80)
        --pos;
    while (pos > 0) {
        const qint64 j = previousStart(t, pos);
        int len = 0;
        const char32_t c = decodeAt(t, j, len);
        if (isWordChar(c) || (isApostrophe(c) && wordCharAt(t, pos) && j > 0 &&
                              wordCharAt(t, previousStart(t, j)))) {
            pos = j;
            continue;
        }
        break;
    }
    return pos;
}

// The target and the memory are held by reference and must outlive the run.
SpellCheckRun::SpellCheckRun(SpellTarget &target, std::shared_ptr<SpellEngine> engine,
                             SpellMemory &memory, SpellOptions options)
    : m_target(target), m_engine(std::move(engine)), m_memory(memory), m_options(options) {}

void SpellCheckRun::begin(qint64 selectionStart, qint64 selectionEnd) {
    const QByteArrayView t = m_target.text();
    const qint64 from = qMin(selectionStart, selectionEnd);
    const qint64 to = qMax(selectionStart, selectionEnd);
    m_pos = spellWordStart(t, from);
    m_end = from == to ? t.size() : qBound<qint64>(0, to, t.size());
    m_spot.reset();
}

std::optional<SpellSpot> SpellCheckRun::next() {
    m_spot.reset();
    while (m_pos < m_end) {
        // Fetched anew on each turn, because a replacement in the previous one ends the life of
        // the old view.
        const QByteArrayView t = m_target.text();
        const std::optional<SpellWord> w = nextSpellWord(t, m_pos, m_end);
        if (!w)
            break;
        // No copy while looking the word up: most words are known.
        const QByteArray word = QByteArray::fromRawData(t.data() + w->start, w->end - w->start);
        if (!m_memory.changeAll.isEmpty()) {
            if (auto it = m_memory.changeAll.constFind(word); it != m_memory.changeAll.constEnd()) {
                // Change All comes before the skip tests, so it also applies to words the options
                // would pass. The new text is not checked itself, as replace() moves m_pos behind
                // it.
                replace(w->start, w->end, *it);
                continue;
            }
        }
        // Moved on before asking, so skipping needs no more than clearing the spot.
        m_pos = w->end;
        if ((m_options.ignoreMixedDigits && w->hasDigit) ||
            (m_options.ignoreAllCaps && w->allCaps) || m_memory.skipAll.contains(word) ||
            m_engine->check(word))
            continue;

        SpellSpot spot;
        spot.start = w->start;
        spot.end = w->end;
        // A real copy: the raw word points into the text, which the answer may change.
        spot.word = QByteArray(word.constData(), word.size());
        spot.suggestions = m_engine->suggest(spot.word);
        qint64 paraStart = w->start;
        // In valid UTF-8, 4000 bytes hold more than 1000 UTF-16 units, so a character split at the
        // far edge of the window is cut off again by right() or left().
        const qint64 lowest = qMax<qint64>(0, w->start - 4 * SpellSpot::ContextChars);
        while (paraStart > lowest && !isBreak(t[paraStart - 1]))
            --paraStart;
        qint64 paraEnd = w->end;
        const qint64 highest = qMin<qint64>(t.size(), w->end + 4 * SpellSpot::ContextChars);
        while (paraEnd < highest && !isBreak(t[paraEnd]))
            ++paraEnd;
        spot.before = QString::fromUtf8(t.sliced(paraStart, w->start - paraStart))
                          .right(SpellSpot::ContextChars);
        spot.after =
            QString::fromUtf8(t.sliced(w->end, paraEnd - w->end)).left(SpellSpot::ContextChars);
        m_target.select(spot.start, spot.end);
        m_spot = spot;
        return m_spot;
    }
    m_pos = m_end;
    return std::nullopt;
}

// Keeps the range on the same text: putting 5 bytes in place of 10 to 13 turns an m_end of 100
// into 102 and sets m_pos to 15.
void SpellCheckRun::replace(qint64 start, qint64 end, const QByteArray &with) {
    m_target.select(start, end);
    m_target.replaceSelection(with);
    m_end += with.size() - (end - start);
    m_pos = start + with.size();
}

void SpellCheckRun::change(const QString &replacement) {
    if (!m_spot)
        return;
    const QByteArray with = replacement.toUtf8();
    // An unchanged word causes no edit in the target.
    if (with != m_spot->word)
        replace(m_spot->start, m_spot->end, with);
    m_spot.reset();
}

void SpellCheckRun::changeAll(const QString &replacement) {
    if (!m_spot)
        return;
    // Stored before change(), which clears the spot. The key is the exact bytes, so "Teh" and
    // "teh" are separate entries.
    m_memory.changeAll.insert(m_spot->word, replacement.toUtf8());
    change(replacement);
}

void SpellCheckRun::skip() { m_spot.reset(); }

void SpellCheckRun::skipAll() {
    if (m_spot)
        m_memory.skipAll.insert(m_spot->word);
    m_spot.reset();
}

void SpellCheckRun::add() {
    if (!m_spot)
        return;
    m_engine->add(m_spot->word);
    // Goes back to the word so that next() looks it up again; if the engine still refuses it, it
    // is asked about again.
    m_pos = m_spot->start;
    m_spot.reset();
}
