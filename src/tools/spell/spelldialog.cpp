/*
 * Shows one questioned word in its context and turns the user's clicks and keys into signals; it
 * does not touch the document itself. The context box holds before, word and after as one text and
 * lets only the word part change, tracking its bounds as edits come in. The dialog is either
 * answering, after showSpot(), or suspended, after suspend(), when only Start and Cancel are of
 * use. Whoever receives the signals decides when to show the next word or hide the dialog.
 */
#include "tools/spell/spelldialog.h"

#include "ui_spelldialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

TSpellContextEdit::TSpellContextEdit(QWidget *parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setUndoRedoEnabled(false);
    // Every way of editing (keys, paste, drop, cut) ends here: a change
    // outside the word is taken back.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int pos, int removed, int added) {
                if (m_updating)
                    return;
                // Typing one character at the end of a word at 6 to 9 reports pos 9, removed 0,
                // added 1, and moves the end to 10. Removing 8 to 11 reaches past the word and is
                // marked as stray.
                if (insideWord(pos, pos + removed))
                    m_wordEnd += added - removed;
                else
                    m_strayEdit = true;
            });
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_updating)
            return;
        if (m_strayEdit) {
            m_strayEdit = false;
            // The document is still inside its own edit: rebuild afterwards,
            // keeping the word as it was last edited.
            m_updating = true;
            const QString word = m_lastWord;
            QMetaObject::invokeMethod(
                this,
                [this, word] {
                    rebuild(word);
                    emit wordEdited(isEdited());
                },
                Qt::QueuedConnection);
            return;
        }
        recolour();
        // Remembered after each good edit; this is the text a stray edit falls back to.
        m_lastWord = word();
        emit wordEdited(isEdited());
    });
}

// Both ends are included, so text can be added right before or right after the word.
bool TSpellContextEdit::insideWord(int from, int to) const {
    return from >= m_wordStart && to <= m_wordEnd;
}

// Only stores the values; the next recolour() applies them.
void TSpellContextEdit::setWordFormat(const QFont &font, const QColor &color) {
    m_wordFont = font;
    m_wordColor = color;
}

void TSpellContextEdit::setSpot(const QString &before, const QString &word, const QString &after) {
    m_before = before;
    m_after = after;
    m_original = word;
    rebuild(word);
}

void TSpellContextEdit::clearSpot() {
    m_before.clear();
    m_after.clear();
    m_original.clear();
    rebuild(QString());
}

void TSpellContextEdit::undoEdit() {
    rebuild(m_original);
    // rebuild() mutes the change handlers, so the signal is sent by hand; it hides the Undo
    // button.
    emit wordEdited(false);
}

QString TSpellContextEdit::word() const {
    return document()->toPlainText().mid(m_wordStart, m_wordEnd - m_wordStart);
}

void TSpellContextEdit::rebuild(const QString &word) {
    // Without the flag, replacing the whole text would be taken for a stray edit and start another
    // rebuild.
    m_updating = true;
    setPlainText(m_before + word + m_after);
    m_wordStart = int(m_before.size());
    m_wordEnd = m_wordStart + int(word.size());
    m_lastWord = word;
    m_updating = false;
    recolour();
    QTextCursor cursor(document());
    cursor.setPosition(m_wordEnd);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TSpellContextEdit::recolour() {
    // Format changes are also reported by the document as content changes, so without the flag
    // this would call itself again through the handlers.
    m_updating = true;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setFont(font());
    plain.setForeground(palette().text());
    // The whole text is reset first, so characters typed at the word's edge do not keep the format
    // of their neighbour. A separate cursor leaves the user's caret alone.
    cursor.setCharFormat(plain);
    if (m_wordEnd > m_wordStart) {
        QTextCharFormat marked;
        // A font without a family counts as not set, and the box's own font is used.
        marked.setFont(m_wordFont.family().isEmpty() ? font() : m_wordFont);
        marked.setForeground(m_wordColor);
        cursor.setPosition(m_wordStart);
        cursor.setPosition(m_wordEnd, QTextCursor::KeepAnchor);
        cursor.setCharFormat(marked);
    }
    m_updating = false;
}

void TSpellContextEdit::keyPressEvent(QKeyEvent *event) {
    // Keys that would change the text outside the word do nothing.
    const QTextCursor c = textCursor();
    const int from = c.selectionStart(), to = c.selectionEnd();
    const bool selection = from != to;
    bool edits = !event->text().isEmpty() && event->text().at(0).isPrint();
    // This stops the plain cases before they flicker; an edit that gets past it, such as a paste
    // outside the word, is undone by the handlers in the constructor.
    bool allowed = insideWord(from, to);
    if (event->key() == Qt::Key_Backspace) {
        edits = true;
        // Without a selection Backspace removes the character before the caret, so at the word's
        // start it would eat into the context. Delete has the same limit at the word's end.
        allowed = allowed && (selection || from > m_wordStart);
    } else if (event->key() == Qt::Key_Delete) {
        edits = true;
        allowed = allowed && (selection || to < m_wordEnd);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter answers the dialog; a line break is never part of a word.
        event->ignore();
        return;
    }
    if (edits && !allowed) {
        // Accepted, so the refused key does not travel on to the dialog.
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

TSpellDialog::TSpellDialog(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TSpellDialog>()) {
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("SpellDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // The buttons that come and go keep their place, so nothing jumps.
    for (QWidget *w :
         {static_cast<QWidget *>(m_ui->UndoEditBtn), static_cast<QWidget *>(m_ui->StartBtn)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }
    // Comes after the size policies above, so the space of the hidden buttons is part of the fixed
    // size.
    setFixedSize(size().expandedTo(sizeHint()));

    connect(m_ui->ChangeBtn, &QPushButton::clicked, this,
            [this] { emit changeRequested(replacement()); });
    connect(m_ui->ChangeAllBtn, &QPushButton::clicked, this,
            [this] { emit changeAllRequested(replacement()); });
    connect(m_ui->SkipBtn, &QPushButton::clicked, this, &TSpellDialog::skipRequested);
    connect(m_ui->SkipAllBtn, &QPushButton::clicked, this, &TSpellDialog::skipAllRequested);
    connect(m_ui->AddBtn, &QPushButton::clicked, this, &TSpellDialog::addRequested);
    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &TSpellDialog::cancelRequested);
    connect(m_ui->StartBtn, &QPushButton::clicked, this, &TSpellDialog::startRequested);
    connect(m_ui->UndoEditBtn, &QPushButton::clicked, m_ui->ContextEdit,
            &TSpellContextEdit::undoEdit);
    connect(m_ui->ContextEdit, &TSpellContextEdit::wordEdited, m_ui->UndoEditBtn,
            &QWidget::setVisible);
    connect(m_ui->SuggestionList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) {
                // Sends the clicked suggestion itself, even when the word was edited by hand,
                // where the Change button would send the edit.
                if (!m_suspended)
                    emit changeRequested(item->text());
            });
}

TSpellDialog::~TSpellDialog() = default;

void TSpellDialog::setFonts(const QFont &font, const QFont &misspellFont,
                            const QColor &misspellColor) {
    m_ui->ContextEdit->setFont(font);
    m_ui->SuggestionList->setFont(font);
    m_ui->ContextEdit->setWordFormat(misspellFont, misspellColor);
}

// Call setFonts() first, as the word is painted here.
void TSpellDialog::showSpot(const QString &reason, const QString &before, const QString &word,
                            const QString &after, const QStringList &suggestions) {
    m_word = word;
    m_ui->ReasonLabel->setText(reason);
    m_ui->ContextEdit->setSpot(before, word, after);
    m_ui->SuggestionList->clear();
    m_ui->SuggestionList->addItems(suggestions);
    // Preselected, so Change or Enter takes the first suggestion unless the user picks or types
    // something else.
    if (!suggestions.isEmpty())
        m_ui->SuggestionList->setCurrentRow(0);
    // setSpot() sends no wordEdited, so a button left over from the previous word must be hidden
    // here.
    m_ui->UndoEditBtn->hide();
    setAnswering(true);
}

void TSpellDialog::suspend() {
    m_word.clear();
    m_ui->ContextEdit->clearSpot();
    m_ui->SuggestionList->clear();
    m_ui->UndoEditBtn->hide();
    setAnswering(false);
}

void TSpellDialog::setAnswering(bool answering) {
    // Also read by changeEvent() and the double-click handler, which stay quiet while suspended.
    // Cancel is left out of the list below and works in both states.
    m_suspended = !answering;
    for (QWidget *w :
         {static_cast<QWidget *>(m_ui->ChangeBtn), static_cast<QWidget *>(m_ui->ChangeAllBtn),
          static_cast<QWidget *>(m_ui->SkipBtn), static_cast<QWidget *>(m_ui->SkipAllBtn),
          static_cast<QWidget *>(m_ui->AddBtn), static_cast<QWidget *>(m_ui->ContextEdit),
          static_cast<QWidget *>(m_ui->SuggestionList), static_cast<QWidget *>(m_ui->UndoEditBtn)})
        w->setEnabled(answering);
    m_ui->StartBtn->setVisible(!answering);
    m_ui->StartBtn->setDefault(!answering);
    m_ui->ChangeBtn->setDefault(answering);
}

// An edit by hand wins over the selected suggestion. For "teh" with "the" selected the result is
// "the", or "ten" if the user typed that. With neither, the word itself comes back, and
// SpellCheckRun::change() then leaves the text as it is.
QString TSpellDialog::replacement() const {
    if (m_ui->ContextEdit->isEdited())
        return m_ui->ContextEdit->word();
    if (const QListWidgetItem *item = m_ui->SuggestionList->currentItem())
        return item->text();
    return m_word;
}

void TSpellDialog::present() {
    // Centred only when it was hidden, so a dialog the user has moved stays put from word to word.
    // A 500 pixel dialog on a 1920 pixel screen gets x = 710; one larger than the screen starts at
    // its top left corner.
    if (!isVisible()) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            move(area.x() + qMax(0, (area.width() - width()) / 2),
                 area.y() + qMax(0, (area.height() - height()) / 2));
        }
        show();
    }
    raise();
    activateWindow();
    if (!m_suspended)
        m_ui->SuggestionList->setFocus();
}

void TSpellDialog::reject() {
    // Escape answers like Cancel.
    emit cancelRequested();
}

void TSpellDialog::changeEvent(QEvent *event) {
    // Reports the loss once: the receiver calls suspend(), and a suspended or hidden dialog sends
    // nothing.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() &&
        !m_suspended)
        emit focusLost();
    QDialog::changeEvent(event);
}

void TSpellDialog::closeEvent(QCloseEvent *event) {
    // The close box only hides the dialog; the check is left unfinished.
    event->accept();
    // No signal is sent, so TSpellChecker keeps its run until something such as the next Check()
    // drops it.
    hide();
}
