#pragma once
// What earlier runs left, offered once at the start: the unsaved text of
// runs that ended without a clean end, copies of old text that interrupted
// saves left, files that cannot be read. Files that interrupted saves and
// prints left half-written beside a user's file are removed; only those
// that cannot be are named.

#include "base/stagedfile.h"
#include "document/journalrecovery.h"
#include "document/safetycopy.h"

class Document;

class RecoveryOffer {
public:
    explicit RecoveryOffer(Document &document) : m_document(document) {}
    void ask();

private:
    // Offers one journal's text; false when the user would not have the
    // text in the Editor given up for it.
    bool offerRecoveredText(AbandonedJournal &journal);
    // The journal's text is lost with its base: offers what can be rebuilt.
    bool offerRebuiltText(AbandonedJournal &journal);
    // Asks the question; on Yes the text becomes the document, named path
    // (empty: Untitled), and the journal is removed; on No the journal is
    // removed. False when the user would not give up the text already in
    // the Editor.
    bool askToRecover(AbandonedJournal &journal, const QString &question, const QByteArray &text,
                      const QString &path);
    void reportLeftoverCopy(const LeftoverCopy &leftover);
    void reportUnremoved(const QList<UnremovedFile> &files);
    void reportUnreadable(const JournalScan &scan);

    Document &m_document;
};
