// The recent files in the desktop's shared list: written and read back
// through GLib, in a private data folder, beside another program's entries.

#include "document/recentfiles.h"

#include <QtTest>

namespace {
// An entry of another program, as GTK writes it.
const char OtherProgram[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <bookmark href=\"file:///srv/other.txt\" added=\"2026-01-01T10:00:00Z\" "
    "modified=\"2026-01-01T10:00:00Z\" visited=\"2026-01-01T10:00:00Z\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/plain\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
    "modified=\"2026-01-01T10:00:00Z\" count=\"3\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"
    "</xbel>\n";
} // namespace

class TestRecentFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString list() const { return m_dir.filePath(QStringLiteral("share/recently-used.xbel")); }
    RecentFiles recent() const { return RecentFiles(list(), QStringLiteral("vornemo")); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    void writeList(const QByteArray &text) {
        QDir().mkpath(m_dir.filePath(QStringLiteral("share")));
        QFile f(list());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void init() { QFile::remove(list()); }

    void newestFirstWithoutDoubles() {
        // The folder does not exist yet: the first add makes it.
        QCOMPARE(recent().files(), QList<QString>());
        recent().add(file("a.txt"));
        recent().add(file("b.txt"));
        recent().add(file("a.txt"));
        QCOMPARE(recent().files(), (QList<QString>{file("a.txt"), file("b.txt")}));
        // Other readers see a standard entry with a type.
        QFile f(list());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray xbel = f.readAll();
        QVERIFY(xbel.contains("mime-type"));
        QVERIFY(xbel.contains("name=\"vornemo\""));
    }

    void atMostTen() {
        for (int i = 0; i < 12; ++i)
            recent().add(file(QStringLiteral("f%1.txt").arg(i)));
        const QList<QString> files = recent().files();
        QCOMPARE(files.size(), RecentFiles::Shown);
        QCOMPARE(files.first(), file("f11.txt"));
        QCOMPARE(files.last(), file("f2.txt"));
    }

    void namesWithOddBytesComeBack() {
        // A name that is not UTF-8 and one with characters a URI escapes.
        const QString odd = file(QStringLiteral("caf")) + QChar(0xDCE9) + QStringLiteral(".txt");
        const QString spaced = file(QStringLiteral("a b#%?.txt"));
        recent().add(odd);
        recent().add(spaced);
        QCOMPARE(recent().files(), (QList<QString>{spaced, odd}));
    }

    void otherProgramsKeepTheirEntries() {
        writeList(OtherProgram);
        recent().add(QStringLiteral("/srv/other.txt"));
        recent().add(file("mine.txt"));
        QCOMPARE(recent().files(),
                 (QList<QString>{file("mine.txt"), QStringLiteral("/srv/other.txt")}));
        recent().clear();
        QCOMPARE(recent().files(), QList<QString>());
        // gedit's entry is still there, with gedit's use of it; ours is gone.
        QFile f(list());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray xbel = f.readAll();
        QVERIFY(xbel.contains("file:///srv/other.txt"));
        QVERIFY(xbel.contains("name=\"gedit\""));
        QVERIFY(!xbel.contains("vornemo"));
        QVERIFY(!xbel.contains("mine.txt"));
    }

    // A list that cannot be read is left alone: nothing of it is lost.
    void damagedListIsNotWrittenOver() {
        const QByteArray damaged = QByteArray(OtherProgram).left(300);
        writeList(damaged);
        recent().add(file("a.txt"));
        recent().clear();
        QCOMPARE(recent().files(), QList<QString>());
        QFile f(list());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), damaged);
    }
};

QTEST_GUILESS_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
