#pragma once
// The history of the Editor's whole-text replacements (a conversion of the
// whole text, say). Instead of copying both texts into Scintilla's undo
// history, a replacement keeps the old document whole: undoing it puts that
// document back in view, with its own undo history and the view it had,
// and redoing it brings the new one back. The history holds the documents
// out of view, the hook of each replacement, and which documents still
// match the saved file, the one in view included. It knows nothing of
// Scintilla: a document is a handle, released through the function given
// at construction when the history drops it.

#include <functional>
#include <vector>

class ReplacementHistory {
public:
    // What a replacement means besides the text (a conversion's encoding):
    // it hears false each time the replacement is undone, true each time it
    // is redone.
    using StepHook = std::function<void(bool redone)>;

    // A document out of view and where its view was.
    struct Kept {
        void *document = nullptr;
        long anchor = 0;
        long caret = 0;
        long firstLine = 0; // a line of the document, not of the display
        long xOffset = 0;
        // Set by the history: the document differs from the saved file.
        bool unsaved = false;
        // Set by the history: the hook of the replacement between this
        // document and its neighbour in the history.
        StepHook hook;
    };

    using Release = std::function<void(void *document)>;
    explicit ReplacementHistory(Release release);
    ~ReplacementHistory();
    ReplacementHistory(const ReplacementHistory &) = delete;
    ReplacementHistory &operator=(const ReplacementHistory &) = delete;

    // A document handed in belongs to the history until undo() or redo()
    // hands it back; each one the history drops is released once.

    // A replacement has put a new document in view; old is the one it
    // replaced. The documents of replacements undone before go; the new
    // document differs from the saved file.
    void replaced(Kept old, StepHook hook);

    bool canUndo() const { return !m_before.empty(); }
    bool canRedo() const { return !m_after.empty(); }
    // Takes back the latest replacement: current, the document in view,
    // goes to the redo side, and the document before the replacement comes
    // back to be shown; its hook is the replacement's. Only when canUndo().
    Kept undo(Kept current);
    // Takes the replacement undone last up again: current goes to the undo
    // side, and the document after the replacement comes back to be shown.
    // Only when canRedo().
    Kept redo(Kept current);
    // An edit has taken the way to the replacements undone away.
    void dropRedo();
    // A new text: every replacement is forgotten, and the new text is the
    // saved one.
    void clear();

    // Whether the document in view differs from the saved file, whatever
    // Scintilla's save point of that document says.
    bool unsavedInView() const { return m_unsavedInView; }
    void markUnsaved() { m_unsavedInView = true; }
    // The document in view has been saved: those out of view no longer
    // match the file.
    void saved();

private:
    Kept step(std::vector<Kept> &from, std::vector<Kept> &to, Kept current);
    void drop(std::vector<Kept> &documents);

    Release m_release;
    // Documents before the replacements that can be undone, the latest
    // last, and after those undone, the next one last.
    std::vector<Kept> m_before;
    std::vector<Kept> m_after;
    bool m_unsavedInView = false;
};
