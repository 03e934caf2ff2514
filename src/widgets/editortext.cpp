#include "widgets/editortext.h"

#include "widgets/richedit.h"

#include <future>

namespace {
void replace(TRichEdit *editor, long base, const TextChange &change) {
    editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, base + long(change.from),
                          base + long(change.to));
    editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                          uintptr_t(change.replacement.size()), change.replacement.constData());
}
} // namespace

bool changeSelectionCase(TRichEdit *editor, LetterCase letterCase, const QString &localeName,
                         const SingleByteCodePage *keepWithin) {
    const long start = long(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    const long end = long(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    const auto *text = reinterpret_cast<const char *>(editor->SendScintilla(
        QsciScintillaBase::SCI_GETRANGEPOINTER, uintptr_t(start), end - start));
    const std::optional<TextChange> change =
        changeCase(QByteArrayView(text, end - start), letterCase, localeName, keepWithin);
    long caret = end;
    if (change) {
        replace(editor, start, *change);
        caret = end + long(change->replacement.size() - (change->to - change->from));
    }
    editor->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, caret);
    return change.has_value();
}

bool convertEditorCodePage(TRichEdit *editor, CodePageDirection direction,
                           const SingleByteCodePage &ansi, const SingleByteCodePage &oem,
                           const std::function<void(bool redone)> &stepHook) {
    const CodePageMap map =
        direction == CodePageDirection::OemToAnsi ? CodePageMap(ansi, oem) : CodePageMap(oem, ansi);
    const QByteArrayView text = editor->textBytes();
    const auto caret = qsizetype(editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    // The text goes through in slices that end on a character, each
    // converted into a buffer of its own size and handed on to the Editor:
    // no copy of the whole text is made besides the Editor's. Nothing
    // happens until a slice changes.
    constexpr qsizetype SliceBytes = 1 << 20;
    const auto sliceAt = [text](qsizetype start) {
        qsizetype end = qMin(start + SliceBytes, text.size());
        while (end < text.size() && (uchar(text[end]) & 0xC0) == 0x80)
            ++end;
        return text.sliced(start, end - start);
    };
    qsizetype start = 0;
    QByteArrayView slice;
    std::optional<TextChange> change;
    while (start < text.size()) {
        slice = sliceAt(start);
        change = map.apply(slice);
        if (change)
            break;
        start += slice.size();
    }
    if (!change)
        return false;
    // The whole text changes hands: the Editor keeps the old document for
    // undo rather than a copy of each text in its history.
    const auto fill = [&](const TRichEdit::Append &append) {
        long newCaret = long(caret);
        append(text.first(start));
        qsizetype written = start;
        while (!slice.isEmpty()) {
            // The next slice is converted on another core while this one
            // goes into the Editor; the old text does not change meanwhile.
            const QByteArrayView next = start + slice.size() < text.size()
                                            ? sliceAt(start + slice.size())
                                            : QByteArrayView();
            std::future<std::optional<TextChange>> nextChange;
            if (!next.isEmpty())
                nextChange =
                    std::async(std::launch::async, [&map, next] { return map.apply(next); });
            if (caret >= start && caret < start + slice.size())
                newCaret = long(
                    written + (change ? change->mapPosition(slice, caret - start) : caret - start));
            if (change) {
                append(slice.first(change->from));
                append(change->replacement);
                append(slice.sliced(change->to));
                written += slice.size() + change->replacement.size() - (change->to - change->from);
            } else {
                append(slice);
                written += slice.size();
            }
            start += slice.size();
            slice = next;
            change = nextChange.valid() ? nextChange.get() : std::nullopt;
        }
        if (caret >= text.size())
            newCaret = long(written);
        return newCaret;
    };
    editor->replaceWholeText(text.size(), fill, stepHook);
    return true;
}
