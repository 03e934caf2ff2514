// Handlers of the Edit menu and the text conversions. Each changes the
// Editor in one operation, so the Editor's own undo covers it.

#include "app/mainform.h"
#include "document/codepage.h"
#include "widgets/editortext.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

namespace {
// Deliberate: the two case questions differ in their capitals; they are the program's own
// texts, and the manual quotes them.
const QString UpperCaseQuestion = QStringLiteral("Change selected Text to Upper Case?");
const QString LowerCaseQuestion = QStringLiteral("Change Selected Text To Lower Case?");
const QString OemToAnsiQuestion = QStringLiteral("Convert the text from OEM to ANSI Font?");
const QString AnsiToOemQuestion = QStringLiteral("Convert the text from ANSI to OEM Font?");

// A legacy document keeps to its code page, so a conversion never makes the
// next save ask to switch to UTF-8.
void convertCase(TRichEdit *editor, LetterCase letterCase, const QString &question,
                 const DocumentFormat &format) {
    if (!editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEMPTY) &&
        Prompts::current().confirm(question) == Prompts::Answer::Yes)
        changeSelectionCase(editor, letterCase, userLocaleName(),
                            format.encoding == TextEncoding::LegacyAnsi
                                ? &singleBytePage(format.codePage)
                                : nullptr);
    editor->setFocus();
}
} // namespace

void TMainForm::UndoClick() { editor()->undo(); }
void TMainForm::RedoClick() { editor()->redo(); }
void TMainForm::CutItemClick() { editor()->cut(); }
void TMainForm::CopyItemClick() { editor()->copy(); }
void TMainForm::PasteItemClick() { editor()->paste(); }
void TMainForm::ClearClick() { editor()->removeSelectedText(); }
void TMainForm::SelectAllClick() { editor()->selectAll(true); }

void TMainForm::GrossbuchstabenClick() {
    convertCase(editor(), LetterCase::Upper, UpperCaseQuestion, m_document->fileFormat());
}
void TMainForm::KleinbuchstabenClick() {
    convertCase(editor(), LetterCase::Lower, LowerCaseQuestion, m_document->fileFormat());
}

void TMainForm::ANSIClick() { convertWholeText(CodePageDirection::AnsiToOem); }
void TMainForm::OEMClick() { convertWholeText(CodePageDirection::OemToAnsi); }

void TMainForm::convertWholeText(CodePageDirection direction) {
    // Deliberate: an empty text is left alone without a question; otherwise the whole text is
    // converted, a selection is ignored, and it is of the legacy page afterwards, also when it
    // was UTF-8 (undo brings its encoding back).
    if (EditorEmpty())
        return;
    const QString &question =
        direction == CodePageDirection::OemToAnsi ? OemToAnsiQuestion : AnsiToOemQuestion;
    if (Prompts::current().confirm(question) != Prompts::Answer::Yes) {
        editor()->setFocus();
        return;
    }
    // The converted text is meant as bytes of the legacy page: ANSI => OEM
    // and saving writes the OEM bytes. The encoding belongs to the text:
    // undoing the conversion brings back the one it had, redoing it the
    // legacy page again, by whichever route the undo comes.
    const DocumentFormat before = m_document->fileFormat();
    const auto encodingOf = [this](const DocumentFormat &from) {
        DocumentFormat format = m_document->fileFormat();
        format.encoding = from.encoding;
        format.byteOrderMark = from.byteOrderMark;
        format.codePage = from.codePage;
        m_document->setFileFormat(format);
    };
    DocumentFormat converted = before;
    converted.encoding = TextEncoding::LegacyAnsi;
    converted.byteOrderMark = false;
    converted.codePage.clear(); // the legacy ANSI page, whichever page the text was read in
    if (convertEditorCodePage(editor(), direction, legacyAnsiCodePage(), oemCodePage(),
                              [=](bool redone) { encodingOf(redone ? converted : before); }))
        encodingOf(converted);
    editor()->setFocus();
}
