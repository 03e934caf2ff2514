#pragma once
// How much memory the program may still take: the least of what the system
// has available (MemAvailable, which counts the page cache it can drop),
// what the process's address-space limit leaves (RLIMIT_AS less the address
// space in use), and what its control group leaves (memory.max less
// memory.current). A load that would not fit is refused before it starts:
// the out-of-memory killer ends the program without a word and takes the
// unsaved text with it.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace memoryroom {
// The figures read from the system; nullopt where there is no limit or the
// figure cannot be read.
struct Figures {
    std::optional<qint64> available;    // MemAvailable
    std::optional<qint64> addressLimit; // RLIMIT_AS
    std::optional<qint64> addressInUse; // VmSize of the process
    std::optional<qint64> groupLimit;   // memory.max of the control group
    std::optional<qint64> groupInUse;   // memory.current of the control group
};
// Bytes the process may still take by these figures; nullopt when none
// of them limits it.
std::optional<qint64> roomOf(const Figures &figures);

// A "Name:   123 kB" field of /proc/meminfo or /proc/self/status, in bytes.
std::optional<qint64> kilobyteField(QByteArrayView text, QByteArrayView name);
// A number of memory.max or memory.current ("max", or a v1 limit near
// 2^63, is no limit).
std::optional<qint64> groupFigure(QByteArrayView text);
// Where the limit and the use of the process's control group may be read,
// by /proc/self/cgroup, the likeliest first: the unified hierarchy (v2) or
// the memory controller of v1, under the group's path, or at the root of a
// container that sees its own group as the root.
struct GroupFiles {
    QString limit;
    QString inUse;
};
QList<GroupFiles> groupFiles(QByteArrayView selfCgroup);

// The figures of this process and this machine now.
Figures current();
inline std::optional<qint64> room() { return roomOf(current()); }
} // namespace memoryroom
