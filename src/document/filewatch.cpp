#include "document/filewatch.h"

#include "base/nativepath.h"

#include <QFileInfo>

#include <sys/stat.h>

FileWatch::FileWatch(QObject *parent) : QObject(parent) {
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::recheck);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::recheck);
}

void FileWatch::watch(const QString &path) {
    // The same file again (the program saved it): the notifications of the
    // save come as changes, and the disk-change check, whose stamp the save
    // set, finds them none. Taking the file as it is now as seen would hide
    // another program's write in the moment after the save.
    if (path == m_path) {
        rewatchFile();
        return;
    }
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_path = path;
    m_folder.clear();
    m_last.reset();
    if (path.isEmpty())
        return;
    m_folder = QFileInfo(path).absolutePath();
    m_watcher.addPath(m_folder);
    rewatchFile();
    m_last = look();
}

std::optional<FileWatch::Look> FileWatch::look() const {
    struct stat st {};
    if (::stat(nativePath(m_path).constData(), &st) != 0)
        return std::nullopt;
    return Look{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

void FileWatch::rewatchFile() {
    // The watch follows the file it was put on (its inode): after a rename
    // over the name or a removal it is gone, and the file now under the name
    // needs one of its own.
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
}

void FileWatch::recheck() {
    if (m_path.isEmpty())
        return;
    rewatchFile();
    const std::optional<Look> now = look();
    if (now == m_last)
        return;
    m_last = now;
    emit changed();
}
