#pragma once
// The search steps' matching over the Editor's UTF-8 bytes, without widgets.
//
// A search looks forward from a byte offset to the end of a byte view and
// returns the first occurrence. Offsets are byte offsets, the Editor's own
// positions. The view is read in place; nothing is copied.
//
// Rules:
// - Word characters are letters, decimal digits, combining marks (they
//   belong to the letter they follow) and the underscore. With whole word,
//   an occurrence counts only when the character just before it and the one
//   just after it (if any) are not word characters.
// - Without match case, characters are compared after Unicode simple case
//   folding, one character for one character: "strasse" finds "STRASSE",
//   "straße" finds "STRAẞE" but not "STRASSE" (that would take the full
//   folding, which changes lengths). An occurrence therefore always has as
//   many characters as the search text, though its bytes may differ in
//   number (the Kelvin sign takes three bytes and matches "k").
// - Bytes that are not valid UTF-8 stand for themselves: each matches only
//   the same byte and is not a word character.
// - An empty search text is never found.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace search {

enum SearchFlag : int {
    WholeWord = 1,
    MatchCase = 2,
};

struct Match {
    qsizetype position = -1; // byte offset of the first byte, -1 when not found
    qsizetype length = 0;    // bytes of the occurrence
    bool found() const { return position >= 0; }
};

// Is the code point a word character (see above)?
bool isWordChar(char32_t c);
// Does no word character stand right before pos and right after pos + len?
bool isWholeWordAt(QByteArrayView text, qsizetype pos, qsizetype len);

// A search text with its options, prepared once for many searches.
class Searcher {
public:
    // flags is a combination of SearchFlag values.
    Searcher(QByteArrayView needle, int flags);

    // The first occurrence that begins at or after from. Bytes before from
    // are read only to see whether an occurrence at from begins a word.
    Match next(QByteArrayView text, qsizetype from) const;
    // The occurrences that Find Next meets, one step after the other, from
    // from on: each step starts where the last occurrence ended, so they
    // never overlap. found hears of each that begins before to.
    void forEach(QByteArrayView text, qsizetype from, qsizetype to,
                 const std::function<void(const Match &)> &found) const;
    // The occurrence nearest before `before`: of those that end at or
    // before it, the one that begins last. Reads backwards from there in
    // growing windows, so a near occurrence costs only its distance.
    Match previous(QByteArrayView text, qsizetype before) const;
    // How many occurrences those steps meet from the start of the text to
    // its end: one pass over the bytes.
    qsizetype count(QByteArrayView text) const;

private:
    Match nextExact(const uchar *p, qsizetype size, qsizetype from) const;
    Match nextFolded(const uchar *p, qsizetype size, qsizetype from) const;
    qsizetype foldedMatchAt(const uchar *p, qsizetype size, qsizetype pos) const;

    QByteArray m_needle;
    bool m_wholeWord = false;
    bool m_matchCase = false;
    // Without match case: the search text's characters, folded, and the
    // bytes at which a character folding to the first one may begin.
    std::vector<char32_t> m_folded;
    std::array<bool, 256> m_candidate{};
};

// The first occurrence of needle in text that begins at or after from
// (Searcher(needle, flags).next(text, from)).
Match findText(QByteArrayView text, qsizetype from, QByteArrayView needle, int flags);

// The plain message of a search text that was not found.
QString notFoundMessage(const QString &searchText);
// The confirmation question of a found text before it is replaced.
QString replaceQuestion(const QString &searchText, const QString &replacement);
// Highlight All's plain message: how many occurrences there are.
QString occurrencesMessage(const QString &searchText, qsizetype count);
// Highlight All's plain message when no search has given it a text yet.
QString noSearchTextMessage();

} // namespace search
