#include "widgets/replacementhistory.h"

#include <utility>

ReplacementHistory::ReplacementHistory(Release release) : m_release(std::move(release)) {}

ReplacementHistory::~ReplacementHistory() {
    drop(m_before);
    drop(m_after);
}

void ReplacementHistory::replaced(Kept old, StepHook hook) {
    old.unsaved = m_unsavedInView;
    old.hook = std::move(hook);
    m_before.push_back(std::move(old));
    drop(m_after);
    m_unsavedInView = true;
}

ReplacementHistory::Kept ReplacementHistory::undo(Kept current) {
    return step(m_before, m_after, std::move(current));
}

ReplacementHistory::Kept ReplacementHistory::redo(Kept current) {
    return step(m_after, m_before, std::move(current));
}

// Undo and redo alike: the document in view goes to the other side, with
// the hook of the replacement between the two, and the next one comes back.
ReplacementHistory::Kept ReplacementHistory::step(std::vector<Kept> &from, std::vector<Kept> &to,
                                                  Kept current) {
    Kept next = std::move(from.back());
    from.pop_back();
    current.unsaved = m_unsavedInView;
    current.hook = next.hook;
    to.push_back(std::move(current));
    m_unsavedInView = next.unsaved;
    return next;
}

void ReplacementHistory::dropRedo() { drop(m_after); }

void ReplacementHistory::clear() {
    drop(m_before);
    drop(m_after);
    m_unsavedInView = false;
}

void ReplacementHistory::saved() {
    m_unsavedInView = false;
    for (Kept &kept : m_before)
        kept.unsaved = true;
    for (Kept &kept : m_after)
        kept.unsaved = true;
}

void ReplacementHistory::drop(std::vector<Kept> &documents) {
    // Taken out first: a release that reaches back finds the list empty.
    std::vector<Kept> dropped;
    dropped.swap(documents);
    for (const Kept &kept : dropped)
        m_release(kept.document);
}
