#pragma once
// Shows the program's manual in Qt Assistant. One Assistant is kept per help
// collection and driven by its remote-control commands, so every help request
// reuses the same help window. Assistant runs detached and stays open after
// the program ends; a later run of the program finds it again through a named
// pipe in the user's runtime folder.

#include "base/posixfile.h"

#include <QString>
#include <QStringList>
#include <sys/types.h>

class HelpViewer {
public:
    enum class Request { Contents, KeywordIndex, HelpOnHelp };

    // Where things are looked for; the defaults are the installed places.
    struct Places {
        QString programDir;       // the collection beside the program, then in ../share/vornemo/
        QStringList dataDirs;     // then <dir>/vornemo/ in each of these
        QString documentationDir; // Qt's documentation, for Assistant's own manual
        QString runtimeDir;       // where the pipe to Assistant lives
        bool darkDesktop = false; // the pages for a dark desktop are wanted
    };
    static Places defaultPlaces();
    // Whether the application's palette is a dark one.
    static bool desktopIsDark();

    explicit HelpViewer(Places places = defaultPlaces());
    ~HelpViewer();
    HelpViewer(const HelpViewer &) = delete;
    HelpViewer &operator=(const HelpViewer &) = delete;

    // The one viewer of the running program, with the collection for the desktop as it is now.
    static HelpViewer &instance();
    void setDarkDesktop(bool dark) { m_places.darkDesktop = dark; }

    static inline const QString CollectionName = QStringLiteral("Vornemo.qhc");
    // The same pages in colours for a dark desktop: Assistant draws its pages in their own
    // colours, whatever the desktop's palette.
    static inline const QString DarkCollectionName = QStringLiteral("Vornemo-dark.qhc");
    static inline const QString Namespace = QStringLiteral("vornemo.manual.24");
    static QString pageUrl(const QString &page);

    // Assistant's executable, or empty when none is installed.
    static QString program();
    // The collection found by its name, or the bare name when there is none
    // (Assistant then says itself that it is missing). On a dark desktop the dark
    // collection, where there is one.
    QString collectionFile() const;
    // The remote-control commands that answer a request.
    QStringList commands(Request request) const;
    QString pipePath() const;

    // Sends the request to the running Assistant, starting one if needed.
    // False when no Assistant could be reached or started.
    bool show(Request request);
    bool showUrl(const QString &url);

private:
    bool send(const QStringList &commands);
    bool writeTo(int fd, const QByteArray &data);
    bool start(const QByteArray &data);

    Places m_places;
    FileDescriptor m_pipe;    // held open while the Assistant we started may not have opened it yet
    pid_t m_pid = 0;          // the Assistant this run started
    QString m_pipeCollection; // the collection it shows
};
