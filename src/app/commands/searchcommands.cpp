// Handlers of the Search menu: Find, Find and Replace, Find Next and Find
// Previous, the two steps they run, Replace All, Go to Line and Highlight All.

#include "app/mainform.h"
#include "app/windows.h"
#include "search/editorsearch.h"
#include "search/gotoline.h"
#include "search/replacealldialog.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

// Deliberate: on an empty text Find, Find and Replace and Find Next do nothing at all, not
// even show their dialog.
void TMainForm::FindClick() {
    if (EditorEmpty())
        return;
    if (SearchDialog->exec() == mrOk) {
        // A new search: the marks of Highlight All go.
        editor()->clearFoundMarks();
        DoFind();
    }
    editor()->setFocus();
}

void TMainForm::ReplaceClick() {
    if (EditorEmpty())
        return;
    if (FindReplace->exec() == mrOk) {
        editor()->clearFoundMarks();
        DoReplace();
    }
    editor()->setFocus();
}

void TMainForm::AgainClick() {
    if (EditorEmpty())
        return;
    // Deliberate: two tests of their own: a find leaves Find, so at most one step runs.
    if (FLastSearch == search::StepKind::Find)
        DoFind();
    if (FLastSearch == search::StepKind::Replace)
        DoReplace();
    editor()->setFocus();
}

// The same step as Find Next, backwards: the last step's text and options,
// the occurrence nearest before the selection.
void TMainForm::FindPreviousClick() {
    if (EditorEmpty())
        return;
    if (FLastSearch == search::StepKind::Find)
        DoFind(true);
    else if (FLastSearch == search::StepKind::Replace)
        DoReplace(true);
    editor()->setFocus();
}

namespace {
// What a step of either dialog does first: the next occurrence (or the one
// before, backwards) selected and the focus in the Editor, or the message
// that there is none.
search::Match selectNextOccurrence(TRichEdit *editor, const QString &needle, int flags,
                                   bool backwards) {
    const search::Match match = backwards ? search::findPreviousInEditor(editor, needle, flags)
                                          : search::findInEditor(editor, needle, flags);
    if (!match.found()) {
        Prompts::current().showMessage(search::notFoundMessage(needle));
        return match;
    }
    editor->setFocus();
    search::selectRange(editor, match.position, match.length);
    return match;
}
} // namespace

void TMainForm::DoFind(bool backwards) {
    FLastSearch = search::StepKind::Find;
    selectNextOccurrence(editor(), SearchDialog->searchText(), SearchDialog->searchFlags(),
                         backwards);
}

void TMainForm::DoReplace(bool backwards) {
    FLastSearch = search::StepKind::Replace;
    const QString needle = FindReplace->searchText();
    const search::Match match =
        selectNextOccurrence(editor(), needle, FindReplace->searchFlags(), backwards);
    if (!match.found())
        return;
    // Deliberate: one occurrence per step, each one asked about; Replace All is a dialog of
    // its own.
    // The Editor keeps showing the selection while the question is open.
    const QString replacement = FindReplace->replacementText();
    if (Prompts::current().confirm(search::replaceQuestion(needle, replacement)) ==
        Prompts::Answer::Yes) {
        // The inserted text stays selected, so the next step goes on after it.
        search::replaceRange(editor(), match.position, match.length, replacement);
    }
}

void TMainForm::ReplaceAllClick() {
    if (EditorEmpty())
        return;
    if (!m_replaceAll)
        m_replaceAll = new TReplaceAllDialog(this);
    // A faulty pattern is named, and the dialog comes back to mend it.
    while (m_replaceAll->exec() == mrOk) {
        const search::ReplaceAllRequest request = m_replaceAll->request();
        const search::ReplaceAllResult result = search::replaceAllInEditor(editor(), request);
        if (result.failed()) {
            Prompts::current().showError(result.error);
            continue;
        }
        editor()->clearFoundMarks();
        showHint(result.count ? search::replacementsMessage(result.count)
                              : search::notFoundMessage(request.searchText));
        break;
    }
    editor()->setFocus();
}

// Go to Line and Highlight All work on an empty text too: it has one line,
// and no occurrence.
void TMainForm::GoToLineClick() {
    TRichEdit *e = editor();
    const qsizetype lines = search::lineCount(e);
    const qsizetype caret = search::caretLine(e) + 1;
    const std::optional<QString> typed = Prompts::current().inputWithNote(
        QStringLiteral("Go to Line"), QStringLiteral("Line number:"), QString::number(caret),
        search::caretLineNote(caret, lines));
    if (typed)
        if (const std::optional<qsizetype> line = search::typedLine(*typed, lines))
            search::goToLine(e, *line);
    e->setFocus();
}

void TMainForm::HighlightAllClick() {
    // The text and options of the last search step, as Find Next takes them.
    QString needle;
    int flags = 0;
    if (FLastSearch == search::StepKind::Find) {
        needle = SearchDialog->searchText();
        flags = SearchDialog->searchFlags();
    } else if (FLastSearch == search::StepKind::Replace) {
        needle = FindReplace->searchText();
        flags = FindReplace->searchFlags();
    }
    if (needle.isEmpty()) {
        Prompts::current().showMessage(search::noSearchTextMessage());
    } else {
        const qsizetype count = search::highlightAll(editor(), needle, flags);
        Prompts::current().showMessage(search::occurrencesMessage(needle, count));
    }
    editor()->setFocus();
}
