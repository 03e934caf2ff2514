// The journal's syncs to the disk: when each is due, that they run on a
// thread of their own, and that none reaches a file the journal has let go
// of or a descriptor the system has handed on.

#include "base/nativepath.h"
#include "document/journalsync.h"
#include "journalmodel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
using namespace std::chrono_literals;
using journal::SyncSchedule;

constexpr int Wait = 60000; // ms: generous for a loaded machine

journal::SyncClock::time_point at(int ms) {
    return journal::SyncClock::time_point() + std::chrono::milliseconds(ms);
}

// Long enough that nothing in a test falls due by itself.
constexpr journal::SyncDelays Never{std::chrono::hours(1), std::chrono::hours(1)};
// Due as soon as written.
constexpr journal::SyncDelays AtOnce{0ms, 0ms};

ino_t inodeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}

ino_t inodeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// What the sync steps were given, seen from the test's thread. The first
// sync can be held at its start until the test lets it go.
struct Watched {
    struct Sync {
        ino_t file = 0; // of the descriptor, read once the sync may go on
        std::thread::id thread;
    };
    std::mutex mutex;
    std::condition_variable opened;
    bool holdFirst = false;
    bool held = false; // the first sync is waiting
    std::vector<Sync> syncs;
    std::vector<QByteArray> folders;

    JournalSyncer::Steps steps() {
        return {[this](int fd) {
                    std::unique_lock lock(mutex);
                    if (holdFirst && syncs.empty()) {
                        held = true;
                        opened.wait(lock, [this] { return !holdFirst; });
                    }
                    syncs.push_back({inodeOf(fd), std::this_thread::get_id()});
                },
                [this](QByteArrayView path) {
                    const std::lock_guard lock(mutex);
                    folders.push_back(path.toByteArray());
                }};
    }
    bool firstHeld() {
        const std::lock_guard lock(mutex);
        return held;
    }
    void letGo() {
        {
            const std::lock_guard lock(mutex);
            holdFirst = false;
        }
        opened.notify_all();
    }
    std::vector<Sync> seen() {
        const std::lock_guard lock(mutex);
        return syncs;
    }
    std::vector<QByteArray> foldersSeen() {
        const std::lock_guard lock(mutex);
        return folders;
    }
};

JournalSyncer::File openFile(const QString &path) {
    return std::make_shared<const FileDescriptor>(
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

// A new journal at path, followed by the syncer, and a record written to it.
void writeTo(JournalSyncer &syncer, const QString &path) {
    syncer.follow(openFile(path), nativePath(path));
    syncer.recorded();
}
} // namespace

class TestJournalSync : public QObject {
    Q_OBJECT

private slots:
    // Each row is what happened, in order: rN a record written N ms after
    // the start, s a sync begun, h the window losing the focus, c the
    // journal removed; then when the next sync is due (-1: none waits).
    void scheduleSaysWhenTheNextSyncIsDue_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("due");
        QTest::newRow("nothing written") << "" << -1;
        QTest::newRow("one key: two seconds after it") << "r0" << 2000;
        QTest::newRow("each key puts it off") << "r0 r1000 r2000" << 4000;
        QTest::newRow("typing on: five seconds after the first key")
            << "r0 r900 r1800 r2700 r3600 r4500" << 5000;
        QTest::newRow("typing on past the due time") << "r0 r1500 r3000 r4500 r6000" << 5000;
        QTest::newRow("a sync takes every key before it") << "r0 r1000 s" << -1;
        QTest::newRow("keys during a sync wait for the next one") << "r0 r1000 s r1500" << 3500;
        QTest::newRow("after a sync the five seconds start afresh")
            << "r0 r1500 r3000 r4500 s r5000 r6500 r8000 r9500" << 10000;
        QTest::newRow("the focus lost: at once") << "r0 r1000 h" << 0;
        QTest::newRow("the focus lost with nothing written") << "h" << -1;
        QTest::newRow("the focus lost, synced, then a key") << "r0 h s r100" << 2100;
        QTest::newRow("the journal removed") << "r0 r1000 c" << -1;
        QTest::newRow("removed, then a new journal") << "r0 c r3000" << 5000;
    }
    void scheduleSaysWhenTheNextSyncIsDue() {
        QFETCH(QString, events);
        QFETCH(int, due);
        SyncSchedule schedule;
        for (const QString &event : events.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            switch (event.at(0).toLatin1()) {
            case 'r':
                schedule.recorded(at(event.mid(1).toInt()));
                break;
            case 's':
                schedule.started();
                break;
            case 'h':
                schedule.hurry();
                break;
            case 'c':
                schedule.clear();
                break;
            default:
                QFAIL("unknown event");
            }
        }
        QCOMPARE(schedule.pending(), due >= 0);
        if (due >= 0)
            QCOMPARE(schedule.due(), at(due));
        else
            QVERIFY(!schedule.due());
    }

    // The syncs run on the syncer's thread, never the caller's (the window's,
    // which must not wait for the disk); a new file's folder is synced with
    // its first sync only.
    void syncsRunOnAThreadOfTheirOwn() {
        QTemporaryDir dir;
        const QString path = dir.filePath("edits-a.journal");
        Watched watched;
        JournalSyncer syncer(AtOnce, watched.steps());
        writeTo(syncer, path);
        QTRY_COMPARE_WITH_TIMEOUT(syncer.syncs(), quint64(1), Wait);
        syncer.recorded();
        QTRY_COMPARE_WITH_TIMEOUT(syncer.syncs(), quint64(2), Wait);
        for (const Watched::Sync &sync : watched.seen()) {
            QCOMPARE(sync.file, inodeOf(path));
            QVERIFY(sync.thread != std::this_thread::get_id());
        }
        QCOMPARE(watched.foldersSeen(), std::vector<QByteArray>{nativePath(path)});
    }

    // A journal that moves on to another file while a sync of the old one is
    // under way: the sync ends on the old file, whose descriptor stays open
    // (its number is handed to no other file) until then; later records go
    // to the new file.
    void fileLeftDuringASyncStaysOpenUntilItEnds() {
        QTemporaryDir dir;
        const QString oldPath = dir.filePath("edits-old.journal");
        const QString newPath = dir.filePath("edits-new.journal");
        Watched watched;
        watched.holdFirst = true;
        JournalSyncer syncer(AtOnce, watched.steps());
        JournalSyncer::File old = openFile(oldPath);
        const int oldNumber = old->get();
        const std::weak_ptr<const FileDescriptor> oldKept = old;
        syncer.follow(old, nativePath(oldPath));
        syncer.recorded();
        QTRY_VERIFY_WITH_TIMEOUT(watched.firstHeld(), Wait);
        syncer.follow(openFile(newPath), nativePath(newPath));
        old.reset();
        // Had the old descriptor been closed, the next file would get its number.
        const FileDescriptor other(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY));
        QVERIFY(other.get() != oldNumber);
        QVERIFY(!oldKept.expired());
        watched.letGo();
        QTRY_COMPARE_WITH_TIMEOUT(syncer.syncs(), quint64(1), Wait);
        QVERIFY(oldKept.expired()); // closed by the sync that held it last
        syncer.recorded();
        QTRY_COMPARE_WITH_TIMEOUT(syncer.syncs(), quint64(2), Wait);
        const std::vector<Watched::Sync> seen = watched.seen();
        QCOMPARE(seen[0].file, inodeOf(oldPath));
        QCOMPARE(seen[1].file, inodeOf(newPath));
    }

    // What is written when the syncer ends is synced before it is gone; a
    // removed journal is not synced at all.
    void theEndSyncsWhatWaitsUnlessTheJournalIsGone_data() {
        QTest::addColumn<bool>("removed");
        QTest::newRow("closed with records waiting") << false;
        QTest::newRow("removed with records waiting") << true;
    }
    void theEndSyncsWhatWaitsUnlessTheJournalIsGone() {
        QFETCH(bool, removed);
        QTemporaryDir dir;
        const QString path = dir.filePath("edits-a.journal");
        Watched watched;
        {
            JournalSyncer syncer(Never, watched.steps());
            writeTo(syncer, path);
            if (removed)
                syncer.follow(nullptr, {});
        }
        const std::vector<Watched::Sync> seen = watched.seen();
        QCOMPARE(seen.size(), size_t(removed ? 0 : 1));
        if (!removed)
            QCOMPARE(seen[0].file, inodeOf(path));
    }

    // When the window loses the focus, what is written is synced without
    // waiting for its due time.
    void hurryDoesNotWaitForTheDueTime() {
        QTemporaryDir dir;
        const QString path = dir.filePath("edits-a.journal");
        Watched watched;
        JournalSyncer syncer(Never, watched.steps());
        writeTo(syncer, path);
        syncer.hurry();
        QTRY_COMPARE_WITH_TIMEOUT(syncer.syncs(), quint64(1), Wait);
    }

    // The journal itself, while a sync of its first file is held: it is
    // written anew as one copy, removed (a save), begun again and written
    // on. Every sync reaches a file this journal made, the held one the
    // first file, and the last records are synced as the journal closes.
    void journalSyncsOnlyItsOwnFiles() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("state");
        Watched watched;
        watched.holdFirst = true;
        std::set<ino_t> made;
        ino_t first = 0, last = 0;
        {
            Model model(folder, QByteArray(100, 'x'), watched.steps());
            model.journal.begin(journal::Header{});
            model.insert(0, "a");
            first = inodeOf(model.journal.path());
            made.insert(first);
            model.journal.sync();
            QTRY_VERIFY_WITH_TIMEOUT(watched.firstHeld(), Wait);
            // Past the rewrite's limit: the journal becomes a new file.
            for (int i = 0; i < 40; ++i) {
                model.insert(0, QByteArray(64 * 1024, 'y'));
                made.insert(inodeOf(model.journal.path()));
            }
            QVERIFY(made.size() > 1);
            model.journal.end();
            model.journal.begin(journal::Header{});
            model.insert(0, "b");
            last = inodeOf(model.journal.path());
            made.insert(last);
            watched.letGo();
            QTRY_VERIFY_WITH_TIMEOUT(model.journal.syncs() >= 1, Wait);
            model.insert(0, "c");
        }
        const std::vector<Watched::Sync> seen = watched.seen();
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.front().file, first);
        QCOMPARE(seen.back().file, last);
        for (const Watched::Sync &sync : seen)
            QVERIFY(made.count(sync.file) == 1);
    }
};

QTEST_GUILESS_MAIN(TestJournalSync)
#include "tst_journalsync.moc"
