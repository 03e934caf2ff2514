#pragma once
// The journals that earlier runs left behind (their program ended without a
// clean end: a kill, a crash, a power cut), and the text each one holds.

#include "document/journalformat.h"

#include <QList>
#include <QString>

struct AbandonedJournal {
    QString path;            // the journal file
    int fd = -1;             // open and locked while the journal is offered
    qint64 lastChangeMs = 0; // when it was last written, since the epoch
    journal::Header header;
    DocumentFormat format; // the document's format at the last change
    // The text at the last change; nullopt when the journal holds no copy
    // of the text its changes were made to and the file has changed since.
    std::optional<QByteArray> text;
    // The file the document was loaded from or saved to is no longer what
    // it was when the journal began.
    bool baseChanged = false;
    // Damage stopped the reading before the end of the journal.
    bool damaged = false;
};

// The journals in folder whose program no longer runs (their lock was
// free and is held now), newest first. Leftovers of journals that were
// never completed, and journals without a change, are removed; one that
// cannot be read (damaged in its header, or of another version) is left.
QList<AbandonedJournal> abandonedJournals(const QString &folder);
// Removes the journal and lets its lock go.
void discardJournal(AbandonedJournal &found);
// Lets the journal's lock go and leaves it for the next start.
void releaseJournal(AbandonedJournal &found);

// The text of the journal's bytes, from the base file's text where the
// journal needs it: what a start-up recovers (exposed for the tests).
struct RecoveredText {
    journal::Header header;
    DocumentFormat format;
    std::optional<QByteArray> text;
    bool baseChanged = false;
    bool damaged = false;
    // The text is that of the file as it is (or an empty Untitled text):
    // there is nothing to recover.
    bool nothingToRecover = false;
};
std::optional<RecoveredText> recoverText(QByteArrayView journalBytes);

// The size and modification time of the file as it is now (links
// followed), the rest left empty; nullopt when it is no regular file.
std::optional<journal::FileStamp> fileStampNow(QByteArrayView nativePath);
// The stamp of a file whose decoded text the Editor holds.
journal::FileStamp fileStampOf(QByteArrayView nativePath, QByteArrayView text,
                               const QByteArray &codePage);
