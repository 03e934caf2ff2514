#include "search/editorsearch.h"

#include "widgets/richedit.h"

#include <Qsci/qsciscintillabase.h>
#include <memory>

namespace search {

// Deliberate: not the caret. With nothing selected a step starts at the start of the text, and
// no step wraps round from the end.
qsizetype stepStart(QsciScintillaBase *editor) {
    const qsizetype start = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const qsizetype end = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    return end != start ? end : 0;
}

Match findInEditor(QsciScintillaBase *editor, const QString &needle, int flags) {
    const QByteArray bytes = needle.toUtf8();
    const qsizetype start = stepStart(editor);
    const qsizetype length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // A few bytes before the start tell whether an occurrence right at the
    // start begins a word. Asking for the range from there on moves
    // Scintilla's gap only when it lies inside that range.
    const qsizetype base = qMax<qsizetype>(0, start - 4);
    QByteArrayView text;
    if (length > base) {
        const auto pointer =
            editor->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                  static_cast<unsigned long>(base), long(length - base));
        text = QByteArrayView(reinterpret_cast<const char *>(pointer), length - base);
    }
    Match match = findText(text, start - base, bytes, flags);
    if (match.found())
        match.position += base;
    return match;
}

Match findPreviousInEditor(QsciScintillaBase *editor, const QString &needle, int flags) {
    const qsizetype start = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const qsizetype length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Only the bytes up to just after the start are needed; asking for
    // them moves Scintilla's gap only when it lies inside.
    const qsizetype end = qMin(length, start + 4);
    const auto pointer =
        editor->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0UL, long(end));
    const QByteArrayView text(reinterpret_cast<const char *>(pointer), end);
    return Searcher(needle.toUtf8(), flags).previous(text, start);
}

ReplaceAllResult replaceAllInEditor(TRichEdit *editor, const ReplaceAllRequest &request) {
    const QByteArrayView text = editor->textBytes();
    const auto caret = qsizetype(editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    ReplaceAllResult result = replaceAll(text, request, caret);
    if (result.failed() || result.count == 0)
        return result;
    const QByteArray replaced = std::exchange(result.text, {});
    editor->replaceWholeText(replaced.size(), [&](const TRichEdit::Append &append) {
        // In slices, so that no single step of the Editor's growth is huge.
        constexpr qsizetype Slice = 1 << 22;
        for (qsizetype at = 0; at < replaced.size(); at += Slice)
            append(QByteArrayView(replaced).sliced(at, qMin(Slice, replaced.size() - at)));
        return long(result.mappedPosition);
    });
    return result;
}

void selectRange(QsciScintillaBase *editor, qsizetype position, qsizetype length) {
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(position),
                          long(position + length));
}

void replaceRange(QsciScintillaBase *editor, qsizetype position, qsizetype length,
                  const QString &text) {
    const QByteArray bytes = text.toUtf8();
    editor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE,
                          static_cast<unsigned long>(position), long(position + length));
    editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                          static_cast<unsigned long>(bytes.size()), bytes.constData());
    editor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    selectRange(editor, position, bytes.size());
}

qsizetype caretLine(QsciScintillaBase *editor) {
    return editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                 editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
}

qsizetype lineCount(QsciScintillaBase *editor) {
    return editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
}

void goToLine(QsciScintillaBase *editor, qsizetype line) {
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, static_cast<unsigned long>(line));
}

qsizetype highlightAll(TRichEdit *editor, const QString &needle, int flags) {
    const QByteArray bytes = needle.toUtf8();
    const auto searcher = std::make_shared<const Searcher>(bytes, flags);
    // Each search in view starts at the start of a line, where the steps
    // of Find Next are between two occurrences, unless one spans that
    // line's start: a search text with line breaks (pasted into the field)
    // starts as many lines further up.
    const long breaks = long(bytes.count('\n') + bytes.count('\r'));
    editor->markFound(
        [searcher](QByteArrayView text, qsizetype from, qsizetype to, const TRichEdit::Mark &mark) {
            searcher->forEach(text, from, to,
                              [&mark](const Match &m) { mark(m.position, m.length); });
        },
        breaks);
    return searcher->count(editor->textBytes());
}

} // namespace search
