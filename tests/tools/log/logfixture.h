#pragma once
// What the log cases with and without the main window share: the log's name,
// the fixed start time, the lines a run writes, and each case's own folder
// as the current folder with the clock and the file viewer set aside.

#include "base/datetimetext.h"
#include "tools/log/logfile.h"

#include <QDateTime>
#include <QDir>
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

inline const QString LogName = QStringLiteral("Vornemo-log.txt");
inline const QDateTime Start(QDate(2025, 3, 5), QTime(14, 7, 9));

inline QByteArray record(const char *event, const QDateTime &when) {
    return "\r\n*** Log file " + QByteArray(event) + " " +
           when.toString(QStringLiteral("dd/MMM/yyyy hh:mm:ss")).toLatin1() + "  ***\r\n";
}

class LogFixture : public QObject {
protected:
    std::unique_ptr<QTemporaryDir> dir;
    QString startFolder;
    QDateTime now;

    QString path(const QString &name) const { return dir->filePath(name); }

    FileViewer realViewer;

    // For init(): a fresh folder as the current one, and the clock at Start.
    void beginCase() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        startFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir->path()));
        now = Start;
        currentClock() = [this] { return now; };
        realViewer = fileViewer();
    }
    // For cleanup(): back to the folder, viewer and clock from before.
    void endCase() {
        QDir::setCurrent(startFolder);
        fileViewer() = realViewer;
        currentClock() = [] { return QDateTime::currentDateTime(); };
        dir.reset();
    }
};
