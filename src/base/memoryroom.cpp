/*
 * Works out how many bytes the process may still take. Figures are read from /proc, the resource
 * limits and the control group files, parsed by small functions that work on text alone, and then
 * reduced to the smallest remaining room. A figure that is absent stays nullopt throughout, which
 * keeps "no limit" apart from a limit of zero.
 */
#include "base/memoryroom.h"

#include <QFile>
#include <sys/resource.h>

namespace memoryroom {

std::optional<qint64> roomOf(const Figures &figures) {
    std::optional<qint64> room;
    const auto limitBy = [&room](qint64 bytes) {
        // Use can exceed a limit, for example after the limit was lowered; that counts as no room,
        // not as a negative number.
        bytes = qMax<qint64>(bytes, 0);
        room = room ? qMin(*room, bytes) : bytes;
    };
    if (figures.available)
        limitBy(*figures.available);
    if (figures.addressLimit)
        limitBy(*figures.addressLimit - figures.addressInUse.value_or(0));
    // With 500 MB available and a group limit of 1000 MB of which 700 are in use, the group leaves
    // 300 MB and decides the result. An unknown use counts as 0.
    if (figures.groupLimit)
        limitBy(*figures.groupLimit - figures.groupInUse.value_or(0));
    return room;
}

std::optional<qint64> kilobyteField(QByteArrayView text, QByteArrayView name) {
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(at, end - at);
        at = end + 1;
        // The colon must follow the name directly, so that "Mem" does not match the line
        // "MemTotal: 16 kB". The size test comes first to keep the index within the line.
        if (!line.startsWith(name) || line.size() <= name.size() || line[name.size()] != ':')
            continue;
        QByteArrayView value = line.sliced(name.size() + 1).trimmed();
        const bool kilobytes = value.endsWith(" kB");
        if (kilobytes)
            value.chop(3);
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!ok || number < 0)
            return std::nullopt;
        // "VmSize:   123 kB" gives 123 * 1024 = 125952; without the unit the number is taken as
        // bytes.
        return kilobytes ? number * 1024 : number;
    }
    return std::nullopt;
}

std::optional<qint64> groupFigure(QByteArrayView text) {
    text = text.trimmed();
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // v1 writes "no limit" as the largest page-aligned number.
    if (!ok || number < 0 || number >= (qint64(1) << 62))
        return std::nullopt;
    return number;
}

QList<GroupFiles> groupFiles(QByteArrayView selfCgroup) {
    const QString root = QStringLiteral("/sys/fs/cgroup");
    QList<GroupFiles> files;
    for (const QByteArray &line : selfCgroup.toByteArray().split('\n')) {
        // "0::/group" for v2; "4:memory:/group" (or with more controllers) for v1.
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        // Cut from the line instead of taken from fields[2], so a group path with colons in it
        // stays whole. For "4:memory:/a" the skip is 1 + 6 + 2 = 9 characters, which leaves "/a".
        const QString group = QString::fromUtf8(line.mid(fields[0].size() + fields[1].size() + 2));
        if (fields[0] == "0" && fields[1].isEmpty()) {
            files.append({root + group + QStringLiteral("/memory.max"),
                          root + group + QStringLiteral("/memory.current")});
            files.append(
                {root + QStringLiteral("/memory.max"), root + QStringLiteral("/memory.current")});
        } else if (fields[1].split(',').contains("memory")) {
            const QString v1 = root + QStringLiteral("/memory");
            files.append({v1 + group + QStringLiteral("/memory.limit_in_bytes"),
                          v1 + group + QStringLiteral("/memory.usage_in_bytes")});
            files.append({v1 + QStringLiteral("/memory.limit_in_bytes"),
                          v1 + QStringLiteral("/memory.usage_in_bytes")});
        }
    }
    return files;
}

namespace {
QByteArray contentOf(const QString &path) {
    QFile file(path);
    // Files of /proc and /sys tell their size only when read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

Figures current() {
    Figures figures;
    figures.available = kilobyteField(contentOf(QStringLiteral("/proc/meminfo")), "MemAvailable");
    rlimit limit{};
    // An unlimited RLIM_INFINITY must not reach the cast: it would turn into -1 and leave no room
    // at all.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        figures.addressLimit = qint64(limit.rlim_cur);
        figures.addressInUse =
            kilobyteField(contentOf(QStringLiteral("/proc/self/status")), "VmSize");
    }
    for (const GroupFiles &files : groupFiles(contentOf(QStringLiteral("/proc/self/cgroup")))) {
        QFile limitFile(files.limit);
        if (!limitFile.open(QIODevice::ReadOnly))
            continue;
        // The first group file there is tells; a limit of "max" is none.
        figures.groupLimit = groupFigure(limitFile.readAll());
        if (figures.groupLimit)
            figures.groupInUse = groupFigure(contentOf(files.inUse));
        // Only a file that cannot be opened passes the search on to the next candidate; one that
        // opens ends it, even when it states no limit.
        break;
    }
    return figures;
}

} // namespace memoryroom
