/*
 * Connects the editor, the check run and the dialog. Check() builds a target and a run and calls
 * advance(), which shows the next questioned word and returns to the event loop. The dialog's
 * answer signals act on the run and call advance() again until finish() closes things down. m_run
 * is the sign that a check is under way: when it is null, answers have no effect.
 */
#include "tools/spell/spellchecker.h"

#include "tools/spell/spelldialog.h"
#include "widgets/activation.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

// Passes the run's byte offsets straight to Scintilla, whose positions are bytes as well.
class TSpellChecker::EditorTarget : public SpellTarget {
public:
    explicit EditorTarget(TRichEdit *editor) : m_editor(editor) {}
    QByteArrayView text() override { return m_editor->textBytes(); }
    void select(qint64 start, qint64 end) override {
        m_editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, end);
    }
    void replaceSelection(const QByteArray &utf8) override {
        m_editor->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, utf8.constData());
    }

private:
    TRichEdit *m_editor;
};

TSpellChecker::TSpellChecker(QWidget *owner, ActivationTracker *activation)
    : QObject(owner), m_owner(owner), m_activation(activation) {
    setObjectName(QStringLiteral("SpellChecker1"));
}

// Defined here because destroying m_target needs the complete EditorTarget, which the header only
// declares.
TSpellChecker::~TSpellChecker() = default;

void TSpellChecker::setDictionary(const QString &tag, const QString &provider) {
    if (tag == m_tag && provider == SpellerType)
        return;
    m_tag = tag;
    SpellerType = provider;
    // Check() builds an engine only when there is none, so this reset is what makes a new
    // dictionary take effect.
    m_engine.reset();
    // A check under way used the old dictionary: only Start goes on.
    if (m_run) {
        m_run.reset();
        if (m_dialog && m_dialog->isVisible())
            m_dialog->suspend();
    }
}

QString TSpellChecker::dictionaryTag() const {
    return m_tag.isEmpty() ? spellTagForLanguageId(Language) : m_tag;
}

// Caption and ModalDialog are read once, when the first questioned word creates the dialog; later
// changes to them do not reach it. The fonts are passed again for each word in advance().
void TSpellChecker::ensureDialog() {
    if (m_dialog)
        return;
    m_dialog = new TSpellDialog(m_owner);
    // An empty title would make the platform show the program's name.
    m_dialog->setWindowTitle(Caption.isEmpty() ? QStringLiteral(" ") : Caption);
    m_dialog->setModal(ModalDialog);
    if (m_activation)
        m_activation->addModeless(m_dialog);
    connect(m_dialog, &TSpellDialog::changeRequested, this, [this](const QString &with) {
        if (m_run)
            m_run->change(with);
        advance();
    });
    connect(m_dialog, &TSpellDialog::changeAllRequested, this, [this](const QString &with) {
        if (m_run)
            m_run->changeAll(with);
        advance();
    });
    connect(m_dialog, &TSpellDialog::skipRequested, this, [this] { answer(&SpellCheckRun::skip); });
    connect(m_dialog, &TSpellDialog::skipAllRequested, this,
            [this] { answer(&SpellCheckRun::skipAll); });
    connect(m_dialog, &TSpellDialog::addRequested, this, [this] { answer(&SpellCheckRun::add); });
    connect(m_dialog, &TSpellDialog::cancelRequested, this, &TSpellChecker::finish);
    connect(m_dialog, &TSpellDialog::startRequested, this, [this] {
        // m_editor is a QPointer and turns null when the editor is destroyed. The new check starts
        // from the selection as it is now.
        if (m_editor)
            Check(m_editor);
    });
    connect(m_dialog, &TSpellDialog::focusLost, this, [this] {
        // While another window is active the text may be edited, and the run's offsets would no
        // longer fit it.
        m_run.reset();
        m_dialog->suspend();
    });
}

void TSpellChecker::answer(void (SpellCheckRun::*step)()) {
    if (m_run)
        (m_run.get()->*step)();
    advance();
}

void TSpellChecker::Check(TRichEdit *editor) {
    if (!editor || editor->textBytes().isEmpty())
        return;
    // The run refers to *m_target, so it has to go before the target is replaced below.
    m_run.reset();
    m_editor = editor;
    const QString tag = dictionaryTag();
    if (!m_engine)
        m_engine = std::make_shared<SpellEngine>(tag, SpellerType);
    if (!m_engine->isUsable()) {
        // No dictionary: nothing is questioned and nothing is shown.
        if (m_dialog)
            m_dialog->hide();
        return;
    }
    m_target = std::make_unique<EditorTarget>(editor);
    m_run = std::make_unique<SpellCheckRun>(*m_target, m_engine, m_memory, Options);
    // Equal values mean a bare caret, which begin() takes as a range up to the end of the text.
    const qint64 start = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const qint64 end = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    m_run->begin(start, end);
    advance();
}

void TSpellChecker::advance() {
    if (!m_run) {
        // Nothing under way (the dialog lost the focus): only Start and
        // Cancel mean anything.
        return;
    }
    const std::optional<SpellSpot> spot = m_run->next();
    if (!spot) {
        finish();
        return;
    }
    ensureDialog();
    // Fonts go first, since showSpot() paints the word with them. present() goes last, because it
    // focuses the suggestions only once showSpot() has ended a suspension.
    m_dialog->setFonts(Font, MisspellFont, MisspellColor);
    m_dialog->showSpot(QStringLiteral("Unknown word"), spot->before, QString::fromUtf8(spot->word),
                       spot->after, spot->suggestions);
    m_dialog->present();
}

// Reached at the end of the range and on Cancel, so the finish message appears for both, even if
// no word was questioned and the dialog was never created.
void TSpellChecker::finish() {
    m_run.reset();
    if (m_dialog)
        m_dialog->hide();
    if (ShowFinishMessage)
        Prompts::current().showInformation(QStringLiteral("Message"), FinishMessage);
}
