// How much memory a load may take: the figures of /proc and of the control
// group read, and the least of the limits they set.

#include "base/memoryroom.h"

#include <QtTest>

using namespace memoryroom;

// The data rows of room() carry Figures through QTest's columns, which store and fetch values by
// meta type.
Q_DECLARE_METATYPE(Figures)

class TestMemoryRoom : public QObject {
    Q_OBJECT
private slots:
    void fields() {
        const QByteArray meminfo = "MemTotal:       24000000 kB\n"
                                   "MemFree:         1000000 kB\n"
                                   "MemAvailable:   18000000 kB\n"
                                   "Buffers:           12 kB\n";
        // The file counts in kB of 1024 bytes and the result is in bytes, so 18000000 becomes
        // 18432000000.
        QCOMPARE(kilobyteField(meminfo, "MemAvailable"), qint64(18000000) * 1024);
        QCOMPARE(kilobyteField(meminfo, "MemTotal"), qint64(24000000) * 1024);
        // A name that only begins another's is not that field.
        QCOMPARE(kilobyteField(meminfo, "Mem"), std::nullopt);
        // An absent field gives no value rather than 0, which would read as no memory at all.
        QCOMPARE(kilobyteField(meminfo, "SwapTotal"), std::nullopt);
        // The padding after the colon may be a tab as well as spaces.
        QCOMPARE(kilobyteField("VmSize:\t  812344 kB\n", "VmSize"), qint64(812344) * 1024);
        QCOMPARE(kilobyteField("VmSize: lots kB\n", "VmSize"), std::nullopt);

        QCOMPARE(groupFigure("max\n"), std::nullopt);
        // This is 2^63 - 4096, which still fits a qint64, so it has to be turned down by its size
        // and not by a failed parse.
        QCOMPARE(groupFigure("9223372036854771712\n"), std::nullopt); // v1's "no limit"
        QCOMPARE(groupFigure("536870912\n"), qint64(536870912));
        QCOMPARE(groupFigure(""), std::nullopt);
    }

    void groups() {
        // The process's own group comes first, then the root of the hierarchy; the user.slice
        // level between them is not listed.
        const QList<GroupFiles> v2 = groupFiles("0::/user.slice/app.scope\n");
        QCOMPARE(v2.size(), 2);
        QCOMPARE(v2[0].limit, QStringLiteral("/sys/fs/cgroup/user.slice/app.scope/memory.max"));
        QCOMPARE(v2[0].inUse, QStringLiteral("/sys/fs/cgroup/user.slice/app.scope/memory.current"));
        QCOMPARE(v2[1].limit, QStringLiteral("/sys/fs/cgroup/memory.max"));
        // Only the line naming the memory controller counts, wherever it stands, and its files lie
        // below a folder of that name.
        const QList<GroupFiles> v1 =
            groupFiles("5:devices:/\n4:memory:/box/one\n3:cpu,cpuacct:/\n");
        QCOMPARE(v1.size(), 2);
        QCOMPARE(v1[0].limit,
                 QStringLiteral("/sys/fs/cgroup/memory/box/one/memory.limit_in_bytes"));
        QCOMPARE(v1[0].inUse,
                 QStringLiteral("/sys/fs/cgroup/memory/box/one/memory.usage_in_bytes"));
        QCOMPARE(v1[1].limit, QStringLiteral("/sys/fs/cgroup/memory/memory.limit_in_bytes"));
        QVERIFY(groupFiles("").isEmpty());
    }

    void room_data() {
        QTest::addColumn<Figures>("figures");
        QTest::addColumn<std::optional<qint64>>("room");
        const qint64 G = qint64(1) << 30;
        // Figures is filled by position: the system's memory, the address space's limit and use,
        // then the control group's limit and use. With none known the room is empty, not 0.
        QTest::newRow("nothing known") << Figures{} << std::optional<qint64>();
        QTest::newRow("the system's") << Figures{8 * G, {}, {}, {}, {}} << std::optional(8 * G);
        QTest::newRow("address space left")
            << Figures{8 * G, 4 * G, G, {}, {}} << std::optional(3 * G);
        QTest::newRow("control group left")
            << Figures{8 * G, {}, {}, 2 * G, G / 2} << std::optional(G + G / 2);
        // 1 G less 2 G in use would be negative; the room stops at 0.
        QTest::newRow("limit already passed")
            << Figures{8 * G, G, 2 * G, {}, {}} << std::optional(qint64(0));
        // The candidates are 5 G, 8 - 1 = 7 G and 6 - 2 = 4 G, so the group decides although its
        // bare limit exceeds the system's figure.
        QTest::newRow("least of all three")
            << Figures{5 * G, 8 * G, G, 6 * G, 2 * G} << std::optional(4 * G);
    }

    void room() {
        QFETCH(Figures, figures);
        QFETCH(std::optional<qint64>, room);
        QCOMPARE(roomOf(figures), room);
    }

    // This machine's figures are read: at least the system's.
    void currentFigures() { QVERIFY(current().available.value_or(0) > 0); }
};

QTEST_GUILESS_MAIN(TestMemoryRoom)
#include "tst_memoryroom.moc"
