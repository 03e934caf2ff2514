#pragma once
// Replace All's engine over the Editor's UTF-8 bytes, without widgets: every
// occurrence of a search text, or every match of a regular expression,
// replaced in one pass that builds the new text.
//
// Plain search texts follow the search steps' rules (textsearch.h): the
// occurrences are those Find Next meets from the start, and the replacement
// goes in as it is typed.
//
// Regular expressions are PCRE2's (Perl syntax), with UTF-8 and Unicode
// properties; without match case they ignore case. ^ and $ match at the
// start and end of every line, lines ending in CR LF, LF or CR. Bytes that
// are not valid UTF-8 match nothing but stay as they are. In the
// replacement, $1 to $9 or ${n} stand for the text of group n ($0 for the
// whole match) and $$ for a dollar sign; any other $ stays. An empty match
// replaces nothing of the text: the replacement goes in at that place, and
// the next match is looked for after it (never the same empty match twice).
// With whole word, a match counts only when no word character stands right
// before it or right after it, as in the search steps.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace search {

struct ReplaceAllRequest {
    QString searchText;
    QString replacement;
    int flags = 0; // search::WholeWord, search::MatchCase
    bool regularExpression = false;
};

struct ReplaceAllResult {
    // The pattern or the replacement cannot be used: the message names the
    // fault; nothing was replaced.
    QString error;
    qsizetype count = 0;
    QByteArray text; // the new text, only when count > 0
    // Where a position of the old text lies in the new one (the one asked for).
    qsizetype mappedPosition = 0;
    bool failed() const { return !error.isEmpty(); }
};

// Replaces every occurrence in text. position: a place in the old text
// (the caret) to find again in the new one: moved by the replacements
// before it, at the start of one that begins there, at the end of one it
// lies inside.
ReplaceAllResult replaceAll(QByteArrayView text, const ReplaceAllRequest &request,
                            qsizetype position = 0);

// The status bar's message after Replace All replaced count occurrences.
QString replacementsMessage(qsizetype count);

} // namespace search
