// The decision whether the file a document came from changed on disk: from
// the stamps and hashes alone, then over real files.

#include "base/filecontent.h"
#include "base/nativepath.h"
#include "document/diskchange.h"
#include "document/journalrecovery.h"
#include "filebytes.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using journal::FileStamp;
using Stamp = std::optional<FileStamp>;
Q_DECLARE_METATYPE(Stamp)
Q_DECLARE_METATYPE(DiskChange)
Q_DECLARE_METATYPE(std::optional<quint64>)

namespace {
FileStamp stamp(qint64 size, qint64 time, std::optional<quint64> hash = std::nullopt) {
    FileStamp s;
    s.size = size;
    s.modifiedNs = time;
    s.contentHash = hash;
    return s;
}

// A hash reader that counts its reads.
struct Reader {
    std::optional<quint64> hash;
    int reads = 0;
    DiskChangeCheck::HashReader operator()() {
        return [this] {
            ++reads;
            return hash;
        };
    }
};

// Sets the file's modification time to seconds after the epoch, so that a
// rewrite within the same clock tick still shows a new time.
void setTime(const QString &path, qint64 seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0), 0);
}

FileStamp loadedStamp(const QString &path) {
    const QByteArray bytes = readFile(path);
    return fileStampOf(nativePath(path), bytes, "windows-1252", contentHash(bytes));
}
} // namespace

class TestDiskChange : public QObject {
    Q_OBJECT

private slots:
    void verdict_data() {
        QTest::addColumn<Stamp>("loaded");
        QTest::addColumn<Stamp>("now");
        QTest::addColumn<std::optional<quint64>>("hashNow");
        QTest::addColumn<DiskChange>("expected");
        QTest::addColumn<bool>("read");
        const Stamp loaded = stamp(10, 100, 7);
        const auto same = std::optional<quint64>(7);
        const auto other = std::optional<quint64>(8);
        const auto unreadable = std::optional<quint64>();
        QTest::newRow("same size and time: nothing read")
            << loaded << Stamp(stamp(10, 100)) << other << DiskChange::Unchanged << false;
        QTest::newRow("touched: same bytes, new time")
            << loaded << Stamp(stamp(10, 200)) << same << DiskChange::Unchanged << true;
        QTest::newRow("same size, other bytes")
            << loaded << Stamp(stamp(10, 200)) << other << DiskChange::Changed << true;
        // Another size is a change whatever a hash says.
        QTest::newRow("other size, same time")
            << loaded << Stamp(stamp(11, 100)) << same << DiskChange::Changed << true;
        QTest::newRow("new time, unreadable now")
            << loaded << Stamp(stamp(10, 200)) << unreadable << DiskChange::Changed << true;
        QTest::newRow("removed") << loaded << Stamp() << same << DiskChange::Removed << false;
        QTest::newRow("stat failed at load: the hash tells")
            << Stamp(stamp(-1, -1, 7)) << Stamp(stamp(10, 100)) << same << DiskChange::Unchanged
            << true;
        QTest::newRow("no hash at load: a new time is a change")
            << Stamp(stamp(10, 100)) << Stamp(stamp(10, 200)) << same << DiskChange::Changed
            << true;
        QTest::newRow("no file behind the text")
            << Stamp() << Stamp(stamp(10, 200)) << other << DiskChange::Unchanged << false;
        QTest::newRow("no file behind the text, none on disk")
            << Stamp() << Stamp() << other << DiskChange::Unchanged << false;
    }
    void verdict() {
        QFETCH(Stamp, loaded);
        QFETCH(Stamp, now);
        QFETCH(std::optional<quint64>, hashNow);
        QFETCH(DiskChange, expected);
        QFETCH(bool, read);
        DiskChangeCheck check;
        check.reset(loaded);
        Reader reader{hashNow};
        QCOMPARE(check.compare(now, reader()), expected);
        QCOMPARE(reader.reads > 0, read);
        QVERIFY(reader.reads <= 1);
        // notice() decides the same on a first look.
        DiskChangeCheck again;
        again.reset(loaded);
        QCOMPARE(again.notice(now, reader()), expected);
    }

    void touchedFileNeedsNoSecondRead() {
        DiskChangeCheck check;
        check.reset(stamp(10, 100, 7));
        Reader reader{7};
        QCOMPARE(check.compare(stamp(10, 200), reader()), DiskChange::Unchanged);
        QCOMPARE(check.compare(stamp(10, 200), reader()), DiskChange::Unchanged);
        QCOMPARE(reader.reads, 1);
    }

    void keptVersionIsNotReportedAgain() {
        DiskChangeCheck check;
        check.reset(stamp(10, 100, 7));
        Reader reader{8};
        // Asked, and not kept yet: the same version is still a change.
        QCOMPARE(check.notice(stamp(12, 200), reader()), DiskChange::Changed);
        QCOMPARE(check.notice(stamp(12, 200), reader()), DiskChange::Changed);
        check.keepText();
        QCOMPARE(check.notice(stamp(12, 200), reader()), DiskChange::Unchanged);
        QCOMPARE(check.compare(stamp(12, 200), reader()), DiskChange::Unchanged);
        // Touched after the user kept the text: still that version.
        QCOMPARE(check.notice(stamp(12, 300), reader()), DiskChange::Unchanged);
        // Changed once more: told again.
        reader.hash = 9;
        QCOMPARE(check.notice(stamp(12, 400), reader()), DiskChange::Changed);
        // Back to the loaded bytes: nothing to tell.
        reader.hash = 7;
        QCOMPARE(check.notice(stamp(10, 500), reader()), DiskChange::Unchanged);
    }

    void removalIsToldOnce() {
        DiskChangeCheck check;
        check.reset(stamp(10, 100, 7));
        Reader reader{7};
        QCOMPARE(check.notice(std::nullopt, reader()), DiskChange::Removed);
        QCOMPARE(check.notice(std::nullopt, reader()), DiskChange::Unchanged);
        // A save still sees that the file is gone.
        QCOMPARE(check.compare(std::nullopt, reader()), DiskChange::Removed);
        QCOMPARE(check.notice(std::nullopt, reader()), DiskChange::Unchanged);
        // Back with the loaded bytes, then gone again: told again.
        QCOMPARE(check.notice(stamp(10, 200), reader()), DiskChange::Unchanged);
        QCOMPARE(check.notice(std::nullopt, reader()), DiskChange::Removed);
        // Back with other bytes: a change.
        reader.hash = 8;
        QCOMPARE(check.notice(stamp(10, 300), reader()), DiskChange::Changed);
    }

    void resetForgetsWhatWasKept() {
        DiskChangeCheck check;
        check.reset(stamp(10, 100, 7));
        Reader reader{8};
        QCOMPARE(check.notice(stamp(12, 200), reader()), DiskChange::Changed);
        check.keepText();
        QCOMPARE(check.notice(std::nullopt, reader()), DiskChange::Removed);
        // Reloaded or saved: the new stamp is the base, and the removal
        // told before is news again.
        check.reset(stamp(12, 200, 8));
        QCOMPARE(check.notice(stamp(12, 200), reader()), DiskChange::Unchanged);
        QCOMPARE(check.notice(std::nullopt, reader()), DiskChange::Removed);
        reader.hash = 7;
        QCOMPARE(check.notice(stamp(10, 100), reader()), DiskChange::Changed);
        check.reset(std::nullopt);
        QCOMPARE(check.notice(std::nullopt, reader()), DiskChange::Unchanged);
    }

    void realFiles() {
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        const QByteArray native = nativePath(path);
        writeFile(path, "Dear Sir,\n");
        setTime(path, 1000000);
        DiskChangeCheck check;
        check.reset(loadedStamp(path));
        QCOMPARE(check.compare(native), DiskChange::Unchanged);
        // Written again with the same bytes, at another time.
        writeFile(path, "Dear Sir,\n");
        setTime(path, 2000000);
        QCOMPARE(check.compare(native), DiskChange::Unchanged);
        // Other bytes of the same size, at the time it had.
        writeFile(path, "Dear Mum,\n");
        setTime(path, 3000000);
        QCOMPARE(check.compare(native), DiskChange::Changed);
        QVERIFY(QFile::remove(path));
        QCOMPARE(check.notice(native), DiskChange::Removed);
        QCOMPARE(check.notice(native), DiskChange::Unchanged);
        // A folder that took the name holds no text.
        QVERIFY(QDir(dir.path()).mkdir("letter.txt"));
        QCOMPARE(check.compare(native), DiskChange::Removed);
    }
};

QTEST_GUILESS_MAIN(TestDiskChange)
#include "tst_diskchange.moc"
