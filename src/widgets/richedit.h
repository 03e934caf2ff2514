#pragma once
// The Editor: a plain text control over Scintilla. No lexer, no margins, no
// caret-line highlight; the selection stays visible without the focus; a
// 10-pixel border round the text. Keys that belong to the menu commands are
// taken away from Scintilla so that the menu shortcuts run the commands.

#include "widgets/replacementhistory.h"
#include "widgets/viewmarks.h"

#include <QAccessible>
#include <QByteArrayView>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <optional>

class TRichEdit : public QsciScintilla, private QAccessible::ActivationObserver {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget *parent = nullptr);
    ~TRichEdit() override;

    // The look of all text, set on the Editor as a whole so that it costs the
    // same for an empty and for a huge document. A colour left invalid
    // follows the system palette (window text, window background).
    struct Look {
        QFont font;
        QColor text;
        QColor paper;
        int tabPixels = 0;
    };
    void applyLook(const Look &look);
    const Look &look() const { return m_look; }
    // Word wrap on or off. Only the visible page's layouts are cached: a
    // cache of the whole document would keep a layout for every line.
    void setWordWrap(bool on);

    // Replaces the whole text with UTF-8 bytes (any bytes, NUL included),
    // block by block with notifications off; progress hears of each block.
    // The undo history starts afresh; the text counts as unchanged. When
    // progress throws, the old text, its history and view stay as they were.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    void setTextBytes(QByteArrayView utf8, const Progress &progress = {});
    // The same for a text that comes in piece by piece, by what fill hands
    // to append (a file read block by block): no copy of it is made beside
    // the Editor's. settle then sees the bytes that came in and may hand
    // back the text they stand for (a decoded legacy file), which replaces
    // them, with progress after each block.
    using Append = std::function<void(QByteArrayView piece)>;
    using Settle = std::function<std::optional<QByteArray>(QByteArrayView in)>;
    void loadTextBytes(qint64 sizeHint, const std::function<void(const Append &append)> &fill,
                       const Settle &settle, const Progress &progress = {});
    // The whole text as the Editor holds it, without a copy; valid until the
    // text changes.
    QByteArrayView textBytes();
    // Where the caret is, by line and column, and the first line in view:
    // what a new text of the same file keeps (see setPlace).
    struct Place {
        long line = 0;
        long column = 0; // in columns as shown, a tab counting to its stop
        long firstLine = 0;
    };
    Place place();
    // The caret on the same line (the last one of a shorter text), at the
    // same column or the line's end, nothing selected, and the view where
    // it was, moved only as far as the caret needs to be seen.
    void setPlace(const Place &place);
    // Replaces the whole text, as one step of the undo history, by what fill
    // hands to append, piece after piece; fill returns where the caret goes
    // in the new text, and may read the current text all the while.
    // The old document is kept whole (see ReplacementHistory): undoing the
    // step brings it back with its own history and the caret where it was;
    // redoing the step brings the new one back. What the replacement means
    // besides the text (a conversion's encoding) goes with the step: hook
    // runs with false each time the step is undone and with true each time
    // it is redone, whichever command or key did it.
    using StepHook = ReplacementHistory::StepHook;
    void replaceWholeText(qint64 sizeHint, const std::function<long(const Append &append)> &fill,
                          const StepHook &hook = {});

    // Texts from this size on are held with positions of 64 bits (the
    // document's large option); smaller ones with 32-bit line starts, which
    // take less memory. A text that grows past it by a paste, a drop or a
    // fill moves into a large document first. Tests set it lower.
    static qint64 largeTextFrom;
    bool hasLargePositions() const;
    // Pastes the clipboard, in a document with large positions when the
    // text would grow past largeTextFrom.
    void paste() override;

    // Undo and redo, across whole-text replacements too.
    void undo() override;
    void redo() override;
    // Whether the text differs from the one last loaded or saved.
    bool isModified() const;
    bool isUndoAvailable() const;
    void setModified(bool modified) override;

    // Shortcuts that the main window owns; the Editor never keeps them.
    void releaseShortcuts(const QList<QKeySequence> &keys);

    // The zoom keys: Ctrl++ (or Ctrl+=, and with Shift where + or = needs
    // it, and the keypad's +) zooms in, Ctrl+- out, Ctrl+0 back to the
    // font's own size, a point at a time as Ctrl+wheel does. Not stored.
    enum class ZoomKey { None, In, Out, Reset };
    static ZoomKey zoomKeyOf(const QKeyEvent *event);

    // Found text marked in the lines in view, each time other lines come
    // into view, until the text changes or clearFoundMarks() is called
    // (what find is handed: ViewMarks::FindInView).
    using Mark = ViewMarks::Mark;
    using FindInView = ViewMarks::FindInView;
    void markFound(FindInView find, long linesBefore = 0);
    void clearFoundMarks();
    bool marksFound() const { return m_marks.hasFound(); }
    // The indicator that draws the marks.
    static constexpr long FoundIndicator = ViewMarks::FoundIndicator;

    // Hears of every change to the text, in the text's byte positions:
    // changing() before an insertion or deletion reaches the text, an
    // insertion once its bytes are in (at the next change or when the event
    // that made it is done, whichever comes first), a deletion before it
    // happens, and a whole other document once it is in view (a whole-text
    // replacement, its undo or redo). setTextBytes tells nobody: its caller
    // says what the new text is. Each change costs the listener only its own
    // bytes, never a scan of the text.
    class ChangeListener {
    public:
        virtual ~ChangeListener() = default;
        virtual void changing() = 0;
        virtual void inserted(qint64 position, QByteArrayView bytes) = 0;
        virtual void deleted(qint64 position, qint64 length) = 0;
        virtual void replaced(QByteArrayView text) = 0;
        // No change is under way; the event that made the last one is done.
        virtual void settled() = 0;
    };
    void setChangeListener(ChangeListener *listener) { m_listener = listener; }
    ChangeListener *changeListener() const { return m_listener; }
    // Hands a finished insertion to the listener now.
    void settleChanges();

signals:
    void contextMenuWanted(const QPoint &globalPos);
    // A file from the file manager was dropped on the Editor.
    void fileDropped(const QString &path);

protected:
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Pasted or dropped rich text and HTML come in as their plain text.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;
    // What input methods read around the caret: its line, a bounded stretch
    // of it either side, never the whole document.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void applyColors();
    // Puts a new, empty document without style bytes (the Editor shows all
    // text in one look) in place of the current one, with the settings that
    // Scintilla keeps per document.
    void startPlainDocument(qint64 sizeHint = 0);
    // A new document, with large positions when sizeHint asks for them; the
    // caller holds its one reference.
    void *createPlainDocument(qint64 sizeHint);
    // The text being filled in goes over into a document with large positions.
    void moveFillToLargeDocument();
    // Before incoming bytes arrive: the text moves into a document with
    // large positions, as a step of the undo history, when it would grow
    // past largeTextFrom.
    void makeRoomFor(qint64 incoming);
    // Fills the current, empty document with what fill appends, without
    // notifications, undo history or drawing.
    void fillDocument(qint64 sizeHint, const std::function<void(const Append &append)> &fill);

    // The document in view, with a reference of the Editor's own, and the
    // selection and scroll it has.
    ReplacementHistory::Kept keepCurrentDocument();
    // Puts a kept document in view; undoMark first takes back the mark that
    // the replacement left in the old document's history.
    void showKeptDocument(const ReplacementHistory::Kept &kept, bool undoMark);
    // Puts a document kept by setTextBytes back in view as it was, telling
    // nobody: to its listener the text never changed.
    void putBack(const ReplacementHistory::Kept &kept);
    // The first line and horizontal scroll that view had.
    void scrollTo(const ReplacementHistory::Kept &view);
    void announceSavePoint();
    // Scintilla's accessibility reports each edit and caret move as a
    // character offset counted from the start of the text: work in
    // proportion to the document's size on every key. Only while an
    // assistive technology listens does the Editor pay for it; otherwise it
    // has a plain accessible object and no change notifications.
    void accessibilityActiveChanged(bool active) override;

    void *m_initialDocument = nullptr;
    long m_caretPeriod = 500; // the blink period outside very long lines
    void blinkCaretWhereCheap();
    // The documents out of view; the text in view is not the saved one
    // although Scintilla's save point says so when a replacement made it,
    // or when it was out of view while another was saved.
    ReplacementHistory m_history;
    // Set when redo has just redone a replacement's mark.
    bool m_markRedone = false;
    // Scintilla reports an insertion's bytes only with the notice that its
    // accessibility code turns into a count of characters from the start of
    // the text; the notice before it has the place and length, and the bytes
    // are read once they are in.
    void textAboutToChange(int type, long position, long length);
    void tellReplaced();
    ChangeListener *m_listener = nullptr;
    long m_insertedAt = -1;
    long m_insertedLength = 0;
    bool m_settleQueued = false;
    QList<QKeySequence> m_released;
    QList<int> m_undoKeys;
    QList<int> m_redoKeys;
    QList<int> m_pasteKeys;
    Look m_look;
    bool m_applyingColors = false;
    ViewMarks m_marks{*this};
};
