#pragma once
// The file a document is read from. Only a regular file holds a document:
// reading a pipe or a device may never end, so anything else is refused
// before a byte is read, and a pipe without a writer does not block the
// opening. The stamp is taken when the file is opened, before the read: a
// change while it is read makes the text differ from the stamp, never the
// reverse.

#include "base/posixfile.h"
#include "document/journalformat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

// What the user reads when path is no regular file: for the opening of a
// document, and for a save over it.
QString notRegularToOpenText(const QString &path);
QString notRegularToSaveText(const QString &path);
// What the user reads when the file cannot be opened or read.
QString cannotOpenText(const QString &path);

// The memory a load of a file of fileSize bytes takes at its peak, about:
// the Editor's text, the room it keeps to type in, its index of lines and
// what the read holds beside it.
qint64 memoryToLoad(qint64 fileSize);
// What the user reads when loading path would take needed bytes of memory
// and only room are free.
QString tooLargeToOpenText(const QString &path, qint64 needed, qint64 room);
// The kernel's file system ("proc", "sysfs", ...) when path (links
// followed) is one of its made-up files, whose content is computed on each
// read and which no save can replace (/proc/cpuinfo, /sys/...): empty for
// a file kept on a disk, or when it cannot be told.
QString pseudoFileSystemOf(const QString &path);
// What the user reads when a save would go to such a file.
QString pseudoFileToSaveText(const QString &path, const QString &fileSystem);

class DocumentFile {
public:
    // done bytes read of expected (the size at the opening, at least 1).
    using Progress = std::function<void(qint64 done, qint64 expected)>;
    static constexpr qint64 DefaultBlock = 4 << 20;

    // Opens path for reading if it is a regular file; otherwise opened() is
    // false and message() tells why.
    explicit DocumentFile(const QString &path);

    bool opened() const { return m_fd.isOpen(); }
    const QString &message() const { return m_message; }
    // The size and modification time at the opening; the rest of the stamp,
    // which tells of the text, is left empty.
    const journal::FileStamp &stamp() const { return m_stamp; }

    // Every byte, read in blocks of at most block bytes, each handed to
    // take (valid until take returns); progress runs after each block.
    // Throws PlatformError with cannotOpenText when a read fails.
    using Take = std::function<void(QByteArrayView bytes)>;
    void readBlocks(const Take &take, const Progress &progress = {}, qint64 block = DefaultBlock);
    // The same, every byte in one array.
    QByteArray readInBlocks(const Progress &progress = {}, qint64 block = DefaultBlock);

private:
    QString m_path;
    FileDescriptor m_fd;
    QString m_message;
    journal::FileStamp m_stamp;
};
