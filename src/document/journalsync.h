#pragma once
// Taking the edit journal to the disk while the user types, without ever
// holding up a key.
//
// Each record reaches the page cache at once (a kill loses nothing); a
// power cut loses what the disk does not hold yet. So the journal is synced
// (fdatasync) two seconds after the last record, and while records keep
// coming at least five seconds after the first one that no sync took: a
// power cut loses at most the last two seconds of typing, five while typing
// goes on. The syncs run on a thread of their own.

#include "base/posixfile.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace journal {

using SyncClock = std::chrono::steady_clock;

struct SyncDelays {
    // After the last record: typing has paused.
    SyncClock::duration quiet = std::chrono::seconds(2);
    // After the first record no sync has taken: typing goes on.
    SyncClock::duration longest = std::chrono::seconds(5);
};

// When the next sync is due, from the records written and the syncs begun.
// Times are given, so the rule can be checked without waiting.
class SyncSchedule {
public:
    explicit SyncSchedule(SyncDelays delays = {}) : m_delays(delays) {}

    // A record was written at that time.
    void recorded(SyncClock::time_point at);
    // What is written is due at once (the window lost the focus).
    void hurry() { m_hurry = m_first.has_value(); }
    // A sync begins: it takes every record noted so far to the disk.
    // Records noted after this wait for the next one.
    void started() { *this = SyncSchedule(m_delays); }
    // The journal is gone: nothing is left to sync.
    void clear() { started(); }

    bool pending() const { return m_first.has_value(); }
    // When the next sync should begin (a time already past: at once);
    // nullopt while no record waits.
    std::optional<SyncClock::time_point> due() const;

private:
    SyncDelays m_delays;
    std::optional<SyncClock::time_point> m_first; // the first record no sync took
    SyncClock::time_point m_last;                 // the last record
    bool m_hurry = false;
};

} // namespace journal

// Runs the syncs of one journal on a thread of its own, when SyncSchedule
// says. The window's thread only notes each record under a lock, and wakes
// the thread for the first record after a sync.
//
// The file is shared with the journal: when the journal moves on to a new
// file (it was written anew as one copy), ends or is closed while a sync of
// the old file is under way, the sync goes on with a descriptor that is
// still open on that file, and whichever lets go of it last closes it. No
// sync ever reaches a closed descriptor, or a number the system has handed
// to another file since.
class JournalSyncer {
public:
    using File = std::shared_ptr<const FileDescriptor>;
    // The steps of a sync: the file's data to the disk (empty: fdatasync),
    // and the entries of the folder that holds a new file (empty:
    // syncFolderOf). Tests watch them.
    struct Steps {
        std::function<void(int fd)> syncData;
        std::function<void(QByteArrayView nativePath)> syncFolder;
    };
    explicit JournalSyncer(journal::SyncDelays delays = {}, Steps steps = {});
    // Syncs what is still waiting (this is no key), then ends the thread.
    ~JournalSyncer();
    JournalSyncer(const JournalSyncer &) = delete;
    JournalSyncer &operator=(const JournalSyncer &) = delete;

    // The journal is now file, newly named nativePath in its folder: the
    // folder is synced once, after the file's first sync. A null file: no
    // journal, and nothing written before is synced any more.
    void follow(File file, const QByteArray &nativePath);
    // A record is written to the file followed.
    void recorded();
    // Syncs what is written as soon as the thread can.
    void hurry();
    // Syncs finished since the start.
    quint64 syncs() const;

private:
    void run();

    const Steps m_steps;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    journal::SyncSchedule m_schedule;
    File m_file;
    QByteArray m_newEntry; // the file's name while its folder waits for a sync
    quint64 m_syncs = 0;
    bool m_quit = false;
    std::thread m_thread; // last: it starts once the rest is made
};
