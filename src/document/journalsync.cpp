/*
 * Flushes a growing file to disk on a thread of its own, so that callers which record a change
 * never wait for the disk. They only move a due time under the mutex. The thread sleeps until that
 * time, takes what it needs, and syncs with the mutex released.
 */
#include "document/journalsync.h"

#include <unistd.h>
#include <utility>

namespace journal {

void SyncSchedule::recorded(SyncClock::time_point at) {
    if (!m_first)
        m_first = at;
    m_last = at;
}

std::optional<SyncClock::time_point> SyncSchedule::due() const {
    if (!m_first)
        return std::nullopt;
    if (m_hurry)
        return *m_first;
    // Each record pushes the quiet deadline back, but the first one caps it: with quiet 2 s and
    // longest 10 s, records at 0 s and 9 s are due at 10 s, not 11 s.
    return std::min(m_last + m_delays.quiet, *m_first + m_delays.longest);
}

} // namespace journal

namespace {
JournalSyncer::Steps withDiskSteps(JournalSyncer::Steps steps) {
    if (!steps.syncData)
        steps.syncData = [](int fd) { ::fdatasync(fd); };
    if (!steps.syncFolder)
        steps.syncFolder = syncFolderOf;
    return steps;
}
} // namespace

JournalSyncer::JournalSyncer(journal::SyncDelays delays, Steps steps)
    : m_steps(withDiskSteps(std::move(steps))), m_schedule(delays), m_thread([this] { run(); }) {}

JournalSyncer::~JournalSyncer() {
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void JournalSyncer::follow(File file, const QByteArray &nativePath) {
    File left;
    {
        const std::lock_guard lock(m_mutex);
        left = std::exchange(m_file, std::move(file));
        // Kept until the next sync, which then also syncs the folder, once per followed file.
        m_newEntry = m_file ? nativePath : QByteArray();
        if (!m_file)
            m_schedule.clear();
    }
    // The old file, if this was its last holder, is closed outside the lock.
}

void JournalSyncer::recorded() {
    const auto now = journal::SyncClock::now();
    bool first;
    {
        const std::lock_guard lock(m_mutex);
        first = !m_schedule.pending();
        m_schedule.recorded(now);
    }
    // Only the first record after a sync brings the due time forward; the
    // thread finds the later ones when it wakes.
    if (first)
        m_wake.notify_one();
}

void JournalSyncer::hurry() {
    {
        const std::lock_guard lock(m_mutex);
        m_schedule.hurry();
    }
    m_wake.notify_one();
}

quint64 JournalSyncer::syncs() const {
    const std::lock_guard lock(m_mutex);
    return m_syncs;
}

void JournalSyncer::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Worked out afresh after every wake, so a spurious or early one does no harm.
        const auto due = m_file ? m_schedule.due() : std::nullopt;
        if (!due) {
            if (m_quit)
                return;
            m_wake.wait(lock);
            continue;
        }
        // At the end what is waiting goes at once.
        if (!m_quit && journal::SyncClock::now() < *due) {
            m_wake.wait_until(lock, *due);
            continue;
        }
        // Before unlocking, so that a record arriving during the sync is scheduled for another
        // one.
        m_schedule.started();
        // This copy keeps the descriptor open if follow() swaps the file meanwhile.
        File file = m_file;
        const QByteArray newEntry = std::exchange(m_newEntry, QByteArray());
        lock.unlock();
        m_steps.syncData(file->get());
        if (!newEntry.isEmpty())
            m_steps.syncFolder(newEntry);
        file.reset();
        lock.lock();
        ++m_syncs;
    }
}
