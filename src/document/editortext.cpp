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
    const CodePageMap map = direction == CodePageDirection::OemToAnsi ? CodePageMap(ansi, oem) : CodePageMap(oem, ansi);
    const QByteArrayView text = editor->textBytes();
    const auto caret = qsizetype(editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    // The text goes through in slices that end on a character, each
    // converted into a buffer of its own size and handed on to the Editor:
    // no copy of the whole text is made besides the Editor's. Nothing
    // happens until a slice changes.
    constexpr qsizetype SliceBytes = 1 << 20;
    qsizetype start = 0;
    qsizetype end = 0;
    std::optional<TextChange> change;
    const auto nextSlice = [&] {
        end = qMin(start + SliceBytes, text.size());
        while (end < text.size() && (uchar(text[end]) & 0xC0) == 0x80)
            ++end;
        change = map.apply(text.sliced(start, end - start));
    };
    while (start < text.size()) {
        nextSlice();
        if (change)
            break;
        start = end;
    }
    if (!change)
        return false;
    // The whole text changes hands: the Editor keeps the old document for
    // undo rather than a copy of each text in its history.
    editor->replaceWholeText(text.size(), [&](const TRichEdit::Append &append) {
        long newCaret = long(caret);
        append(text.first(start));
        qsizetype written = start;
        while (start < text.size()) {
            const QByteArrayView slice = text.sliced(start, end - start);
            if (caret >= start && caret < end)
                newCaret = long(written + (change ? change->mapPosition(slice, caret - start) : caret - start));
            if (change) {
                append(slice.first(change->from));
                append(change->replacement);
                append(slice.sliced(change->to));
                written += slice.size() + change->replacement.size() - (change->to - change->from);
            } else {
                append(slice);
                written += slice.size();
            }
            start = end;
            if (start < text.size())
                nextSlice();
        }
        if (caret >= text.size())
            newCaret = long(written);
        return newCaret;
    });
    return true;
}
