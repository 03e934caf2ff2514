#pragma once
// The Editor: a plain text control over Scintilla. No lexer, no margins, no
// caret-line highlight; the selection stays visible without the focus; a
// 10-pixel border round the text. Keys that belong to the menu commands are
// taken away from Scintilla so that the menu shortcuts run the commands.

#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <QByteArrayView>
#include <functional>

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
    // The undo history starts afresh; the text counts as unchanged.
    void setTextBytes(QByteArrayView utf8,
                      const std::function<void(qint64 done, qint64 total)> &progress = {});
    // The whole text as the Editor holds it, without a copy; valid until the
    // text changes.
    QByteArrayView textBytes();

    // Shortcuts that the main window owns; the Editor never keeps them.
    void releaseShortcuts(const QList<QKeySequence> &keys);

signals:
    void contextMenuWanted(const QPoint &globalPos);
    // A file from the file manager was dropped on the Editor.
    void fileDropped(const QString &path);

protected:
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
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
    void startPlainDocument();
    // Scintilla's accessibility reports each edit and caret move as a
    // character offset counted from the start of the text: work in
    // proportion to the document's size on every key. Only while an
    // assistive technology listens does the Editor pay for it; otherwise it
    // has a plain accessible object and no change notifications.
    void accessibilityActiveChanged(bool active) override;

    void *m_initialDocument = nullptr;
    QList<QKeySequence> m_released;
    Look m_look;
    bool m_applyingColors = false;
};
