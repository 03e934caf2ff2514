// The watch on the document's file: the ways other programs change a file
// (in place, by a rename over it, removal and return), each seen, also
// after the file under the name was replaced; other files of the folder
// and the program's own writes say nothing.

#include "document/filewatch.h"

#include <QtTest>

#include <cstdio>

namespace {
void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// As atomic savers write: a new file beside it, renamed over the name.
void replaceByRename(const QString &path, const QByteArray &bytes) {
    const QString temp = path + QStringLiteral(".tmp");
    write(temp, bytes);
    QCOMPARE(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()),
             0);
}
} // namespace

class TestFileWatch : public QObject {
    Q_OBJECT

private slots:
    void changesByOtherProgramsAreSeen() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        write(path, "one");
        FileWatch watch;
        watch.watch(path);
        QSignalSpy changed(&watch, &FileWatch::changed);

        write(path, "two, in place");
        QVERIFY(changed.wait());
        // Twice by rename: the second proves the watch moved to the new file.
        for (const QByteArray &text : {QByteArray("three"), QByteArray("four, longer")}) {
            changed.clear();
            replaceByRename(path, text);
            QTRY_VERIFY(changed.size() >= 1);
        }
        changed.clear();
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY(changed.size() >= 1);
        changed.clear();
        write(path, "back again");
        QTRY_VERIFY(changed.size() >= 1);
        // And written in place once more after its return.
        changed.clear();
        write(path, "back again, and changed");
        QTRY_VERIFY(changed.size() >= 1);
    }

    // Other files of the folder come and go: nothing is said until the
    // watched file changes, then once, whenever the events come in.
    void otherFilesSayNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        write(path, "one");
        FileWatch watch;
        watch.watch(path);
        QSignalSpy changed(&watch, &FileWatch::changed);
        const QString other = dir.filePath(QStringLiteral("other.txt"));
        write(other, "beside it");
        replaceByRename(other, "beside it, renamed over");
        QVERIFY(QFile::remove(other));
        // One step (a write in place may be seen half done, and heard of twice).
        replaceByRename(path, "changed");
        QVERIFY(changed.wait());
        QCOMPARE(changed.size(), 1);
    }

    void noPathWatchesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        write(path, "one");
        FileWatch watch;
        watch.watch(path);
        watch.watch(QString());
        QSignalSpy changed(&watch, &FileWatch::changed);
        // A second watch on the same file sees the change; the first one, unwatched, does not.
        FileWatch witness;
        witness.watch(path);
        QSignalSpy seen(&witness, &FileWatch::changed);
        write(path, "two");
        QVERIFY(seen.wait());
        QCOMPARE(changed.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFileWatch)
#include "tst_filewatch.moc"
