#pragma once
// Go to Line without widgets: what the typed text names and what the box
// says about where the caret is.

#include <QString>
#include <optional>

namespace search {

// The line, counted from 0, that the text typed into Go to Line names in a
// text of lineCount lines (at least 1). A whole number, with blanks around
// it if the user typed them; 0 names the first line, a number past the end
// the last one, however many digits it has. Anything else (empty text,
// letters, a sign, a fraction, digit groups) names no line: nullopt, and
// the caret stays where it is.
std::optional<qsizetype> typedLine(const QString &typed, qsizetype lineCount);

// The note under Go to Line's field: the caret's line, counted from 1, and
// how many lines the text has.
QString caretLineNote(qsizetype caretLine, qsizetype lineCount);

} // namespace search
