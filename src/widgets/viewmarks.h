#pragma once
// The marks the Editor draws over the lines in view: the line through
// struck-out text (Scintilla has no struck-out font, an indicator draws it)
// and the boxes round found text. Both are made only for the lines in view,
// each time the view changes: their cost per key or scroll is the page's,
// whatever the document's size, and text typed at the very end is covered
// too (one mark over the whole text would not grow there).

#include <QByteArrayView>
#include <functional>
#include <utility>

class QColor;
class QsciScintillaBase;

class ViewMarks {
public:
    // find is handed a stretch of the text round the lines in view, with
    // the offsets within it where they begin (the start of the line
    // linesBefore lines above the first in view, for found text that spans
    // lines) and end; it calls mark for each occurrence that begins between.
    using Mark = std::function<void(qsizetype position, qsizetype length)>;
    using FindInView =
        std::function<void(QByteArrayView text, qsizetype from, qsizetype to, const Mark &mark)>;

    static constexpr long StrikeIndicator = 8; // the first indicator Scintilla leaves to its users
    static constexpr long FoundIndicator = 9;

    // Gives the editor's two indicators their looks.
    explicit ViewMarks(QsciScintillaBase &editor);

    // Struck-out text, drawn in the text's colour; off takes every mark away.
    void setStrike(bool on);
    void setStrikeColor(const QColor &text);
    void strikeInView();

    void markFound(FindInView find, long linesBefore);
    void clearFound();
    bool hasFound() const { return bool(m_find); }
    // Found text is marked only while the text is the one searched. The
    // marks go at the next markFoundInView(), not inside Scintilla's notice
    // of the change.
    void textChanging();
    // A new document in view has no marks.
    void forgetFound();
    // Marks the found text of the lines about to be drawn.
    void markFoundInView();

private:
    // The first and last position of the lines in view.
    std::pair<long, long> linesInView() const;

    QsciScintillaBase &m_editor;
    bool m_strike = false;
    FindInView m_find;
    long m_linesBefore = 0;
    // The lines marked last, so that a paint of the same view finds nothing again.
    std::pair<long, long> m_marked{-1, -1};
    bool m_stale = false;
};
