/*
 * Marks text with two Scintilla indicators, a strike-through and boxes round found text, filling
 * them only near the lines in view. strikeInView and markFoundInView have to be called again when
 * other lines come into view. A change reported through textChanging ends the search, and the next
 * markFoundInView removes the boxes left over. Both kinds share Scintilla's one current indicator,
 * so each fill or clear selects its own first.
 */
#include "widgets/viewmarks.h"

#include <QColor>
#include <Qsci/qsciscintillabase.h>

namespace {

// Found text gets a box of amber under the letters, readable on light and
// dark paper and apart from the selection's colour.
const QColor FoundColor(0xF0, 0xA8, 0x00);

using Sci = QsciScintillaBase;

} // namespace

ViewMarks::ViewMarks(QsciScintillaBase &editor) : m_editor(editor) {
    m_editor.SendScintilla(Sci::SCI_INDICSETSTYLE, StrikeIndicator, long(Sci::INDIC_STRIKE));
    m_editor.SendScintilla(Sci::SCI_INDICSETALPHA, StrikeIndicator, 255L);
    m_editor.SendScintilla(Sci::SCI_INDICSETSTYLE, FoundIndicator, long(Sci::INDIC_ROUNDBOX));
    m_editor.SendScintilla(Sci::SCI_INDICSETFORE, FoundIndicator, FoundColor);
    m_editor.SendScintilla(Sci::SCI_INDICSETALPHA, FoundIndicator, 110L);
    m_editor.SendScintilla(Sci::SCI_INDICSETOUTLINEALPHA, FoundIndicator, 230L);
    m_editor.SendScintilla(Sci::SCI_INDICSETUNDER, FoundIndicator, 1L);
}

std::pair<long, long> ViewMarks::linesInView() const {
    const long firstShown = long(m_editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE));
    // Wrapped rows count separately here and are turned into document lines below. The extra 1
    // takes in a row cut off at the bottom: from row 10 with 40 on screen, rows 10 to 51 are
    // covered.
    const long lastShown = firstShown + long(m_editor.SendScintilla(Sci::SCI_LINESONSCREEN)) + 1;
    const long first = long(m_editor.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, firstShown));
    const long last = long(m_editor.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, lastShown));
    return {long(m_editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, first)),
            long(m_editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, last))};
}

void ViewMarks::setStrike(bool on) {
    m_strike = on;
    // An end of 0 means the indicator has no range anywhere, which spares clearing the whole text.
    // Switching on fills nothing yet; strikeInView does.
    if (on || m_editor.SendScintilla(Sci::SCI_INDICATOREND, StrikeIndicator, 0L) == 0)
        return; // nothing to take away
    m_editor.SendScintilla(Sci::SCI_SETINDICATORCURRENT, StrikeIndicator);
    m_editor.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0L,
                           long(m_editor.SendScintilla(Sci::SCI_GETLENGTH)));
}

void ViewMarks::setStrikeColor(const QColor &text) {
    m_editor.SendScintilla(Sci::SCI_INDICSETFORE, StrikeIndicator, text);
}

void ViewMarks::strikeInView() {
    if (!m_strike)
        return;
    const auto [start, end] = linesInView();
    if (end <= start)
        return;
    m_editor.SendScintilla(Sci::SCI_SETINDICATORCURRENT, StrikeIndicator);
    m_editor.SendScintilla(Sci::SCI_SETINDICATORVALUE, 1L);
    m_editor.SendScintilla(Sci::SCI_INDICATORFILLRANGE, start, end - start);
}

void ViewMarks::markFound(FindInView find, long linesBefore) {
    // Has to come before the new search is stored, since it empties m_find.
    clearFound();
    m_find = std::move(find);
    m_linesBefore = qMax(0L, linesBefore);
    markFoundInView();
}

void ViewMarks::clearFound() {
    forgetFound();
    if (m_editor.SendScintilla(Sci::SCI_INDICATOREND, FoundIndicator, 0L) == 0)
        return; // nothing marked
    m_editor.SendScintilla(Sci::SCI_SETINDICATORCURRENT, FoundIndicator);
    m_editor.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0L,
                           long(m_editor.SendScintilla(Sci::SCI_GETLENGTH)));
}

// Leaves the boxes drawn and only flags them; a second change finds m_find empty and keeps the
// flag.
void ViewMarks::textChanging() {
    if (m_find) {
        m_find = {};
        m_stale = true;
    }
}

void ViewMarks::forgetFound() {
    m_find = {};
    m_stale = false;
    // No real range equals this pair, so the next search marks even if the view has not moved.
    m_marked = {-1, -1};
}

void ViewMarks::markFoundInView() {
    // Lines marked before keep their marks; the text has not changed.
    if (m_stale)
        clearFound();
    if (!m_find)
        return;
    const std::pair<long, long> lines = linesInView();
    if (lines == m_marked)
        return;
    m_marked = lines;
    const long firstLine = long(m_editor.SendScintilla(Sci::SCI_LINEFROMPOSITION, lines.first));
    const long start = long(
        m_editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, qMax(0L, firstLine - m_linesBefore)));
    const long end = lines.second;
    // A few bytes either side tell whether an occurrence at either end is a
    // whole word (a character takes at most four).
    const long length = long(m_editor.SendScintilla(Sci::SCI_GETLENGTH));
    // For a start of 1000 and an end of 3000 in a longer text, base is 996 and limit 3004, and
    // find is handed 4 and 2004.
    const long base = qMax(0L, start - 4);
    const long limit = qMin(length, end + 4);
    if (limit <= base)
        return;
    // Points into the editor's own text without a copy, so find must not change the text or keep
    // the bytes.
    const auto *bytes = reinterpret_cast<const char *>(m_editor.SendScintilla(
        Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(base), limit - base));
    m_editor.SendScintilla(Sci::SCI_SETINDICATORCURRENT, FoundIndicator);
    m_editor.SendScintilla(Sci::SCI_SETINDICATORVALUE, 1L);
    m_find(QByteArrayView(bytes, limit - base), start - base, end - base,
           [this, base](qsizetype position, qsizetype length) {
               // Positions come relative to base: with base 996, a hit at 10 is filled from 1006.
               m_editor.SendScintilla(Sci::SCI_INDICATORFILLRANGE, long(base + position),
                                      long(length));
           });
}
