#pragma once
// The journals that earlier runs left behind (their program ended without a
// clean end: a kill, a crash, a power cut), and the text each one holds.

#include "document/journalformat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/stat.h>

// The text of a journal's bytes, from the base file's text where the
// journal needs it: what a start-up recovers.
struct RecoveredText {
    journal::Header header;
    DocumentFormat format; // the document's format at the last change
    // The text at the last change; nullopt when the journal holds no copy
    // of the text its changes were made to, and neither the file nor a
    // safety copy of it holds that text any more.
    std::optional<QByteArray> text;
    // The file the document was loaded from or saved to no longer holds
    // the text it held when the journal began.
    bool baseChanged = false;
    // The text was rebuilt on this copy of the file's old bytes, left by a
    // save that did not finish.
    QString baseCopy;
    // Damage stopped the reading before the end of the journal.
    bool damaged = false;
    // The file (or an empty Untitled text) holds the text already: there is
    // nothing to recover.
    bool nothingToRecover = false;

    // Where text is nullopt, what can still be rebuilt: the changes applied
    // to the file as it is now where they fit (nullopt when the file is
    // gone), and the text the user inserted.
    std::optional<journal::Rebuilt> rebuilt;
    QList<QByteArray> inserted;
};
// The safety copies left for a file (its native path): copies of its old
// bytes that may hold a journal's base.
using CopiesOf = std::function<QStringList(QByteArrayView nativePath)>;
std::optional<RecoveredText> recoverText(QByteArrayView journalBytes,
                                         const CopiesOf &copiesOf = {});

struct AbandonedJournal : RecoveredText {
    QString path;            // the journal file
    int fd = -1;             // open and locked while the journal is offered
    qint64 lastChangeMs = 0; // when it was last written, since the epoch
};

struct JournalScan {
    QList<AbandonedJournal> found; // newest first
    QStringList unreadable;        // damaged in the header, or of another version
    QStringList notFiles;          // entries with a journal's name that are no regular file
};
// The journals in folder whose program no longer runs (their lock was
// free and is held now). Leftovers of journals that were never completed,
// and journals whose text the file already holds, are removed.
JournalScan abandonedJournals(const QString &folder, const CopiesOf &copiesOf = {});
// Removes the journal and lets its lock go.
void discardJournal(AbandonedJournal &found);
// Lets the journal's lock go and leaves it for the next start.
void releaseJournal(AbandonedJournal &found);

// The size and modification time stat gave, the rest of the stamp left empty.
journal::FileStamp fileStampOf(const struct stat &status);
// The same of the file as it is now (links followed); nullopt when it is
// no regular file.
std::optional<journal::FileStamp> fileStampNow(QByteArrayView nativePath);
// The stamp of a file whose bytes (fileBytes: their hash) decode to the
// text the Editor holds.
journal::FileStamp fileStampOf(QByteArrayView nativePath, QByteArrayView text,
                               const QByteArray &codePage, quint64 fileHash);
