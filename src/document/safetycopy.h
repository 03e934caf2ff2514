#pragma once
// A complete copy of a file's old bytes, kept while the file is rewritten in
// place, so that neither a failed write nor a crash loses them.
//
// The copy goes beside the file (".letter.txt.safety-x7k2qa") when the
// folder takes it, else into the program's state folder. Every copy is
// noted by a small record in the state folder, held locked while its save
// runs, so that the next start can tell the user about a copy that a crash
// or a failed restore left behind.

#include "base/posixfile.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

class SafetyCopy {
public:
    // Copies the size bytes of the open file fd, which is the file at path,
    // about to be rewritten with newBytes (their size and hash go into the
    // record, so that the next start can tell a finished save).
    // Throws PlatformError when no folder can take a complete copy.
    SafetyCopy(int fd, qint64 size, const QString &path, QByteArrayView newBytes);
    // Leaves the copy and its record on disk unless discard() ran.
    ~SafetyCopy();
    SafetyCopy(const SafetyCopy &) = delete;
    SafetyCopy &operator=(const SafetyCopy &) = delete;

    const QString &path() const { return m_path; }
    // Writes the old bytes back into fd and cuts it to their size; false on
    // any failure.
    bool restoreInto(int fd) const;
    // Removes the copy and its record, and has the removal on disk before
    // it returns: the file is whole, and no start may say otherwise.
    void discard();

private:
    FileDescriptor m_fd;
    FileDescriptor m_record;
    qint64 m_size = 0;
    QByteArray m_newSize, m_newHash; // in the record, as text
    QString m_path;
    QString m_recordPath;
};

struct LeftoverCopy {
    QString file;   // the file that was being saved
    QString copy;   // the complete copy of its old bytes
    QString record; // the note in the state folder
};

// Copies that earlier saves left behind where the file holds neither its
// old bytes nor the new ones, not counting saves still running. On the way,
// records whose copy is gone are removed, and so are copies of saves that
// finished (the file holds the new bytes) or never began (it holds the old
// ones), with their records.
QList<LeftoverCopy> leftoverSafetyCopies();
// Stops reporting a leftover copy; the copy itself stays where it is.
void forgetLeftoverCopy(const LeftoverCopy &leftover);
// Removes the copy and its record.
void deleteLeftoverCopy(const LeftoverCopy &leftover);
