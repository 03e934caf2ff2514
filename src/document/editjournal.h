#pragma once
// The edit journal of this running copy: every change to the document since
// it was loaded, saved or started, so that a kill or a crash loses no text.
//
// The journal is a file in the state folder (edits-XXXXXX.journal, mode
// 600), held with an exclusive flock for as long as this copy writes it; a
// copy that starts later offers the journals whose lock is free. It is made
// at the first change (loading a file writes nothing) and each change goes
// to it as one record, one write(2) at once, so that it is in the page cache
// before the Editor shows the change: a kill or a crash of the program loses
// nothing. A thread of its own takes the records to the disk soon after
// (journalsync.h), so that a power cut loses at most the last seconds.
//
// A change costs the record's bytes and never a scan of the text. When the
// journal has grown past about twice the text, it is written anew as one
// snapshot (see compactIfDue).

#include "base/posixfile.h"
#include "document/journalformat.h"
#include "document/journalsync.h"

#include <QString>
#include <functional>

class EditJournal {
public:
    // The text as the Editor holds it, read when a journal needs a snapshot.
    using TextSource = std::function<QByteArrayView()>;
    // folder: where journals are kept, asked each time one is made; sync:
    // how the records are taken to the disk (tests watch the steps).
    EditJournal(std::function<QString()> folder, TextSource text, JournalSyncer::Steps sync = {});
    // Closes the journal and leaves it: only the clean ends remove it.
    // What no sync has taken to the disk yet is synced first.
    ~EditJournal();
    EditJournal(const EditJournal &) = delete;
    EditJournal &operator=(const EditJournal &) = delete;

    // The text is now the one base describes (a file just loaded or saved,
    // or an Untitled text): the journal of the earlier text ends, and the
    // next change starts a new one. With startNow the new one starts at once
    // with a snapshot of the text, for a text that no file holds.
    void begin(const journal::Header &base, bool startNow = false);
    // Ends the journal and removes its file; the base stays.
    void end();

    // The changes, as the Editor makes them. changing() comes before each
    // insertion or deletion reaches the text: the first one starts the
    // journal while the text is still its base. Then an insertion once its
    // bytes are in, a deletion before it happens, a whole new text once it
    // is in.
    void changing();
    void inserted(qint64 position, QByteArrayView bytes);
    void deleted(qint64 position, qint64 length);
    void replaced(QByteArrayView text);
    void formatChanged(const DocumentFormat &format);
    // The text as it stands is about to be written to the file at
    // nativePath as size bytes of that content hash: if the program ends
    // before the journal does, the next start can tell that the file holds
    // every change.
    void saving(quint64 hash, qint64 size, QByteArrayView nativePath);

    // While no change is under way: rewrites the journal as one snapshot
    // of the text when it has grown past about twice the text.
    void compactIfDue();
    // Takes the journal to the disk now rather than when it is due
    // (fdatasync, and the folder once for a new file), on the sync thread:
    // the window loses the focus.
    void sync() { m_syncer.hurry(); }
    // Syncs finished since the start (for the benchmarks).
    quint64 syncs() const { return m_syncer.syncs(); }

    bool isOpen() const { return m_fd != nullptr; }
    const QString &path() const { return m_path; }
    // What the text was when the journal began: the document's file, if any.
    const journal::Header &base() const { return m_base; }
    // Told each time a journal cannot be made or written; the program then
    // works on without one until the next begin().
    std::function<void(const QString &folder)> onFailure;

private:
    bool start(bool snapshot);
    void compact();
    void setCompactLimit();
    bool writeRecord(journal::Kind kind, std::initializer_list<QByteArrayView> body);
    FileDescriptor createLocked(const QString &folder, QString &path, QString &temporary);
    // The journal is now journal, under m_path: the syncs follow it.
    void takeFile(FileDescriptor journal);
    void fail();

    std::function<QString()> m_folder;
    TextSource m_text;
    journal::Header m_base;
    DocumentFormat m_format;
    // Shared with a sync under way, which may still hold the file when the
    // journal has gone on to another.
    JournalSyncer::File m_fd;
    QString m_path;
    bool m_failed = false;  // no journal until the next begin()
    qint64 m_written = 0;   // bytes in the journal
    qint64 m_textSize = 0;  // bytes in the text after the recorded changes
    qint64 m_compactAt = 0; // journal size that makes the next rewrite due
    JournalSyncer m_syncer;
};
