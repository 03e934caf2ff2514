#pragma once
// Watches the document's file while the program runs, through the system's
// file notifications (inotify): a write in place, a new file renamed over
// it (as editors and atomic savers write), its removal and its return. A
// watch on the file alone ends with the file it was put on, so the folder
// is watched as well, and the file's watch is put on again on whatever
// file has the name now. Nothing runs while nothing happens.
//
// changed() says only that the file's size, time or identity (inode) is
// no longer what it was at the last look, the program's own saves included:
// whether its text changed is for the disk-change check to tell. Changes to
// other files of the folder cost a stat and say nothing.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <optional>

class FileWatch : public QObject {
    Q_OBJECT
public:
    explicit FileWatch(QObject *parent = nullptr);

    // The file to watch (absolute), or none for an empty path.
    void watch(const QString &path);
    const QString &path() const { return m_path; }

signals:
    void changed();

private:
    struct Look {
        bool operator==(const Look &) const = default;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
    };
    std::optional<Look> look() const;
    void recheck();
    void rewatchFile();

    QFileSystemWatcher m_watcher;
    QString m_path;
    QString m_folder;
    std::optional<Look> m_last;
};
