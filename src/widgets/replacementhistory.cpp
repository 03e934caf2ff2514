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
    Kept before = std::move(m_before.back());
    m_before.pop_back();
    current.unsaved = m_unsavedInView;
    current.hook = before.hook;
    m_after.push_back(std::move(current));
    m_unsavedInView = before.unsaved;
    return before;
}

ReplacementHistory::Kept ReplacementHistory::redo(Kept current) {
    Kept after = std::move(m_after.back());
    m_after.pop_back();
    current.unsaved = m_unsavedInView;
    current.hook = after.hook;
    m_before.push_back(std::move(current));
    m_unsavedInView = after.unsaved;
    return after;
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
