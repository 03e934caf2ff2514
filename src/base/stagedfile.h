#pragma once
// A new file beside a user's file that takes that file's name once it is
// complete: the safe save's new text, a backup copy, a PDF being printed.
//
// It is made under a hidden name in the target's folder (".letter.txt.x7k2qa"
// for "letter.txt") with mode 600, so that nobody but its owner can read it
// while it is written; the caller gives it its final permissions just before
// commit() gives it the name. Before the file is made, a note in the state
// folder (partial-XXXXXX.note, held locked while it is in use) names it, and
// then its device and inode: should the program end before the file took its
// name or was removed, the next start removes that very file, and no other
// (removeUnfinishedFiles).

#include "base/posixfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class StagedFile {
public:
    // Makes the file beside target (native), open with flags (O_RDWR or
    // O_WRONLY). Not open when it cannot be made, errno saying why. Where no
    // note can be kept (no state folder), the file is made all the same.
    StagedFile(QByteArrayView target, int flags);
    // Removes the file and its note unless commit() gave it the name.
    ~StagedFile() { cancel(); }
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    bool isOpen() const { return m_fd.isOpen(); }
    int handle() const { return m_fd.get(); }
    // The file's native path while it exists, empty once it is gone.
    const QByteArray &path() const { return m_path; }

    // Gives the file the permissions any file newly made in its folder gets
    // there: what the umask leaves of 666, or what the folder's default ACL
    // gives. False when they cannot be set (the file stays 600).
    bool takeNewFileMode();
    // Has the file's bytes on disk, closes it, gives it the target's name
    // and has that on disk too; then the note goes. 0, or the system's error
    // number, when the file is removed.
    int commit();
    // Removes the file and its note.
    void cancel();

private:
    bool writeNote(const QByteArray &path, const struct stat *identity);
    void dropNote();

    QByteArray m_target;
    QByteArray m_path;
    FileDescriptor m_fd;
    FileDescriptor m_note;
    QByteArray m_notePath;
};

// A file that an earlier run left half-written and that could not be
// removed.
struct UnremovedFile {
    QString path;
    int error = 0; // the system's reason
};
// What saves and prints of earlier runs left behind in the middle: each
// file a note names is removed when it is still the file that was made
// (the same name, device and inode; an empty file made after a note that
// had no identity yet). Whatever has that name now and is another file is
// left alone, and so are the notes of runs still going. The notes go; the
// files that could not be removed are returned.
QList<UnremovedFile> removeUnfinishedFiles();
