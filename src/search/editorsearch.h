#pragma once
// The search steps on the Editor: its selection as the starting point, its
// bytes read in place, the found text selected and scrolled into view.

#include "search/replaceall.h"
#include "search/textsearch.h"

class QsciScintillaBase;
class TRichEdit;

namespace search {

// The kind of a search step, named after the dialog whose text and options
// it takes: Find's, or Find & Replace's, which also asks to replace. The
// main window keeps the kind of the last step run (None before any): Find
// Next repeats it and Highlight All counts its text.
enum class StepKind : quint8 { None, Find, Replace };

// Where a step starts: the end of the selection, or the start of the text
// when nothing is selected (not the caret).
qsizetype stepStart(QsciScintillaBase *editor);

// The first occurrence from stepStart() to the end of the text. Reads the
// Editor's buffer in place from just before the start; only the distance
// searched is touched.
Match findInEditor(QsciScintillaBase *editor, const QString &needle, int flags);

// Find Previous: the occurrence nearest before the start of the selection,
// or before the caret when nothing is selected.
Match findPreviousInEditor(QsciScintillaBase *editor, const QString &needle, int flags);

// Replace All: every occurrence in the whole text replaced as one step of
// the undo history (a whole-text replacement, which the journal hears of),
// the caret on its character. When nothing is found or the request is at
// fault the Editor is not touched. The result's text is not kept.
ReplaceAllResult replaceAllInEditor(TRichEdit *editor, const ReplaceAllRequest &request);

// Selects the range with the caret at its end and scrolls it into view.
void selectRange(QsciScintillaBase *editor, qsizetype position, qsizetype length);

// Replaces the range by text as one step of the Editor's undo history and
// selects the inserted text. The document counts as changed.
void replaceRange(QsciScintillaBase *editor, qsizetype position, qsizetype length,
                  const QString &text);

// The caret's line, counted from 0, and the number of lines.
qsizetype caretLine(QsciScintillaBase *editor);
qsizetype lineCount(QsciScintillaBase *editor);
// Puts the caret at the start of the line (counted from 0), nothing
// selected, and scrolls the line into view.
void goToLine(QsciScintillaBase *editor, qsizetype line);

// Highlight All: marks every occurrence of needle in the lines in view,
// and in the lines that come into view later, until the text changes, and
// returns how many occurrences the whole text holds: as many as the steps
// of Find Next from the start meet.
qsizetype highlightAll(TRichEdit *editor, const QString &needle, int flags);

} // namespace search
