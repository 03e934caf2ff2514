#pragma once
// The files this program opened or saved last, kept in the desktop's shared
// list of recently used files (recently-used.xbel in the user's data
// folder, the freedesktop.org bookmark format) through GLib's bookmark
// file, so that other programs' file dialogs offer them too. Entries of
// other programs are read past and written back as they were.
//
// Each call reads the list afresh: another program, or another window of
// this one, may have changed it since. A list that cannot be read (not
// there yet is fine) is never written over, so a damaged file loses
// nothing more; the program works on without recent files then.

#include <QList>
#include <QString>

class RecentFiles {
public:
    // The list in the user's data folder ($XDG_DATA_HOME, by default
    // ~/.local/share), and the application name the entries are kept under.
    RecentFiles();
    RecentFiles(QString listPath, QString application);

    static constexpr int Shown = 10;

    // The file at path (absolute, stray bytes as nativepath.h keeps them)
    // was opened or saved now: it comes first.
    void add(const QString &path) const;
    // This program's files, the latest first, at most Shown of them.
    QList<QString> files() const;
    // Takes this program's entries out of the list; a file other programs
    // used too stays for them.
    void clear() const;

    const QString &listPath() const { return m_listPath; }

private:
    QString m_listPath;
    QString m_application;
};
