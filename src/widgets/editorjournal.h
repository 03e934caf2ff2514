#pragma once
// Feeds the Editor's changes into the edit journal (document/editjournal.h).

#include "document/editjournal.h"
#include "widgets/richedit.h"

class EditorJournal : public TRichEdit::ChangeListener {
public:
    EditorJournal(TRichEdit *editor, std::function<QString()> folder)
        : journal(std::move(folder), [editor] { return editor->textBytes(); }) {}

    EditJournal journal;
    // While paused, changes go unrecorded: the caller begins the journal on
    // a new base afterwards.
    bool paused = false;

    void changing() override {
        if (!paused)
            journal.changing();
    }
    void inserted(qint64 position, QByteArrayView bytes) override {
        if (!paused)
            journal.inserted(position, bytes);
    }
    void deleted(qint64 position, qint64 length) override {
        if (!paused)
            journal.deleted(position, length);
    }
    void replaced(QByteArrayView text) override {
        if (!paused)
            journal.replaced(text);
    }
    void settled() override { journal.compactIfDue(); }
};
