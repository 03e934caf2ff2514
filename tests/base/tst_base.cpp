// The base layer: the date and time text of the status bar and the huge-page
// advice for large blocks, with the program's own operator new linked in.

#include "base/datetimetext.h"
#include "base/largepages.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {
// The kernel's flags of the mapping that holds address ("hg": huge pages
// advised), from /proc/self/smaps.
QList<QByteArray> memoryFlagsAt(const void *address) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    const auto at = reinterpret_cast<quintptr>(address);
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && line.left(dash).toULongLong(nullptr, 16) != 0) {
            inside = line.left(dash).toULongLong(nullptr, 16) <= at &&
                     at < line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).simplified().split(' ');
        }
    }
    return {};
}
} // namespace

class TestBase : public QObject {
    Q_OBJECT

private slots:
    void dateTimePanelText_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("C") << "C"
                           << "Mon, 05.01.2026, 09:07";
        QTest::newRow("German") << "de_DE"
                                << "Mo., 05.01.2026, 09:07";
        QTest::newRow("Finnish separator") << "fi_FI"
                                           << "ma, 05.01.2026, 09.07";
    }
    void dateTimePanelText() {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(dateTimeText(QDateTime(QDate(2026, 1, 5), QTime(9, 7)), QLocale(locale)),
                 expected);
    }

    // Big blocks ask the kernel for huge pages; small ones do not.
    void largeBlocksAskForHugePages() {
        if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
            QSKIP("this kernel has no transparent huge pages");
        QByteArray small;
        small.reserve(64 << 10);
        adviseHugePages(small);
        QByteArray big;
        big.reserve(16 << 20);
        adviseHugePages(big);
        QVERIFY(memoryFlagsAt(big.constData() + (8 << 20)).contains("hg"));
        QVERIFY(!memoryFlagsAt(small.constData()).contains("hg"));
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("sanitizer builds keep their own operator new");
#endif
        // The program's operator new (the Editor's text and undo history).
        const std::unique_ptr<char[]> text(new char[16 << 20]);
        QVERIFY(memoryFlagsAt(text.get() + (8 << 20)).contains("hg"));
        const std::unique_ptr<char[]> word(new char[64]);
        QVERIFY(!memoryFlagsAt(word.get()).contains("hg"));
    }
};

QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
