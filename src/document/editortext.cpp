#include "document/editortext.h"

#include "app/richedit.h"

namespace {
void replace(TRichEdit *editor, long base, const TextChange &change) {
    editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, base + long(change.from), base + long(change.to));
    editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, uintptr_t(change.replacement.size()),
                          change.replacement.constData());
}
} // namespace

bool changeSelectionCase(TRichEdit *editor, LetterCase letterCase, const QString &localeName) {
    const long start = long(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    const long end = long(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    const auto *text = reinterpret_cast<const char *>(
        editor->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, uintptr_t(start), end - start));
    const std::optional<TextChange> change = changeCase(QByteArrayView(text, end - start), letterCase, localeName);
    long caret = end;
    if (change) {
        replace(editor, start, *change);
        caret = end + long(change->replacement.size() - (change->to - change->from));
    }
    editor->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, caret);
    return change.has_value();
}

bool convertEditorCodePage(TRichEdit *editor, CodePageDirection direction, const SingleByteCodePage &ansi,
                           const SingleByteCodePage &oem) {
    const QByteArrayView text = editor->textBytes();
    const std::optional<TextChange> change = convertCodePage(text, direction, ansi, oem);
    if (!change)
        return false;
    const long caret = long(change->mapPosition(text, qsizetype(editor->SendScintilla(
                                                          QsciScintillaBase::SCI_GETCURRENTPOS))));
    replace(editor, 0, *change);
    editor->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, caret);
    return true;
}
