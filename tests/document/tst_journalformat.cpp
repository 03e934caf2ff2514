// The edit journal on its own: what a writer records reads back as the same
// text, and a damaged journal gives every change before the damage.

#include "base/filecontent.h"
#include "base/nativepath.h"
#include "document/codepage.h"
#include "document/editjournal.h"
#include "document/journalrecovery.h"
#include "document/safetycopy.h"
#include "filebytes.h"
#include "journalmodel.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
std::optional<RecoveredText> recoverFile(const QString &path) {
    return recoverText(readFile(path));
}

journal::Header fileBase(const QString &path, const QByteArray &text) {
    journal::Header base;
    base.path = nativePath(path);
    base.format.lineBreak = LineBreak::Lf;
    base.file = fileStampOf(base.path, text, legacyAnsiCodePage().name(), contentHash(text));
    return base;
}
// A text too large for a journal to hold whole: its journal refers to the
// file, and a writer that began on that file.
const QByteArray LargeText = QByteArray("0123456789\n").repeated(40000);
std::unique_ptr<Model> journalOnLargeFile(const QTemporaryDir &dir, const QString &file) {
    writeFile(file, LargeText);
    auto model = std::make_unique<Model>(dir.filePath("state"), LargeText);
    model->journal.begin(fileBase(file, LargeText));
    return model;
}
} // namespace

class TestJournalFormat : public QObject {
    Q_OBJECT

private slots:
    void changesReadBackAsTheSameText_data() {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<int>("baseSize");
        QTest::newRow("Untitled") << false << 0;
        QTest::newRow("small file, held whole") << true << 1000;
        QTest::newRow("large file, referred to") << true << 600 * 1024;
    }
    void changesReadBackAsTheSameText() {
        QFETCH(bool, fromFile);
        QFETCH(int, baseSize);
        QTemporaryDir dir;
        const QString folder = dir.filePath("state/vornemo");
        const QString file = dir.filePath("base.txt");
        QByteArray base;
        for (int i = 0; base.size() < baseSize; ++i)
            base += "line " + QByteArray::number(i) + " \xc3\xa9\n";
        writeFile(file, base);
        auto model = std::make_unique<Model>(folder, base);
        model->journal.begin(fromFile ? fileBase(file, base) : journal::Header{});
        QVERIFY(journalsIn(folder).isEmpty()); // nothing until the first change
        QRandomGenerator random(24);
        model->edit(random, 400);
        // A conversion puts a whole new text in place, and more edits follow.
        model->replace(model->text.toUpper());
        DocumentFormat legacy{TextEncoding::LegacyAnsi, false, LineBreak::Cr, {}};
        model->journal.formatChanged(legacy);
        model->edit(random, 400);
        const QString path = model->journal.path();
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        // While this run holds it, no start-up offers it.
        QVERIFY(abandonedJournals(folder).found.isEmpty());
        const QByteArray expected = model->text;
        model.reset(); // a crash: the journal stays
        QList<AbandonedJournal> found = abandonedJournals(folder).found;
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].text.value_or("<none>"), expected);
        QCOMPARE(found[0].format, legacy);
        QCOMPARE(found[0].header.path, fromFile ? nativePath(file) : QByteArray());
        QVERIFY(!found[0].baseChanged && !found[0].damaged);
        discardJournal(found[0]);
        QVERIFY(journalsIn(folder).isEmpty());
    }

    // The journal is rewritten as one snapshot once it passes about twice
    // the text, and still reads back.
    void journalStaysNearTheSizeOfTheText() {
        QTemporaryDir dir;
        Model model(dir.path(), QByteArray(2000, 'x'));
        model.journal.begin(journal::Header{});
        for (int i = 0; i < 3000; ++i) {
            model.insert(1000, QByteArray(1000, 'y'));
            model.remove(1000, 1000);
        }
        const qint64 largest = *std::max_element(model.sizes.begin(), model.sizes.end());
        QVERIFY2(largest < 2 * 2000 + (2 << 20), qPrintable(QString::number(largest)));
        QCOMPARE(recoverFile(model.journal.path())->text.value_or("<none>"), model.text);
    }

    // Whatever happens to the journal's bytes, reading keeps every complete
    // record before the damage and never fails worse than that.
    void damageKeepsWhatCameBefore_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut at every byte") << "cut";
        QTest::newRow("a byte changed in every place") << "flip";
        QTest::newRow("garbage after the end") << "append";
    }
    void damageKeepsWhatCameBefore() {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        Model model(dir.path(), "start\n");
        model.journal.begin(journal::Header{});
        QRandomGenerator random(7);
        for (int i = 0; i < 12; ++i) {
            model.insert(random.bounded(qint64(model.text.size()) + 1), "ab\xc3\xa9");
            if (i % 4 == 3)
                model.remove(1, 2);
        }
        model.replace("whole " + model.text);
        model.insert(0, ">");
        const QByteArray bytes = readFile(model.journal.path());
        QCOMPARE(bytes.size(), model.sizes.last());
        // Where each complete record ends, and the text there: the header
        // (an empty Untitled text), the text it started with, each change.
        const qint64 headerEnd = journal::RecordOverhead + journal::headerBody({}).size();
        QList<std::pair<qint64, QByteArray>> ends = {
            {headerEnd, QByteArray()}, {headerEnd + journal::RecordOverhead + 6, "start\n"}};
        for (qsizetype i = 0; i < model.sizes.size(); ++i)
            ends.append({model.sizes[i], model.texts[i]});
        const auto textWithin = [&](qint64 n) {
            QByteArray text;
            for (const auto &[end, after] : ends)
                if (end <= n)
                    text = after;
            return text;
        };
        const auto atAnEnd = [&](qint64 n) {
            return std::any_of(ends.begin(), ends.end(),
                               [n](const auto &end) { return end.first == n; });
        };
        if (damage == "cut") {
            for (qint64 n = 0; n <= bytes.size(); ++n) {
                const std::optional<RecoveredText> got = recoverText(bytes.first(n));
                if (n < headerEnd) {
                    QVERIFY2(!got, qPrintable(QString::number(n)));
                    continue;
                }
                QVERIFY2(got && got->text, qPrintable(QString::number(n)));
                QCOMPARE(*got->text, textWithin(n));
                QCOMPARE(got->damaged, !atAnEnd(n));
            }
        } else if (damage == "flip") {
            for (qint64 n = 0; n < bytes.size(); ++n) {
                QByteArray changed = bytes;
                changed[n] = char(changed[n] ^ 0x5a);
                const std::optional<RecoveredText> got = recoverText(changed);
                if (n < headerEnd) {
                    QVERIFY(!got);
                    continue;
                }
                QVERIFY(got && got->text && got->damaged);
                QCOMPARE(*got->text, textWithin(n));
            }
        } else {
            for (const QByteArray &tail : {QByteArray(1, '\0'), QByteArray(3, '\xff'),
                                           QByteArray("\xff\xff\xff\x7f"
                                                      "I"),
                                           bytes.left(40)}) {
                const std::optional<RecoveredText> got = recoverText(bytes + tail);
                QVERIFY(got && got->damaged);
                QCOMPARE(got->text.value_or("<none>"), model.text);
            }
        }
        QVERIFY(!recoverText("not a journal at all, just some text"));
    }

    // A large file read in an encoding Open would not choose: the journal
    // refers to it, and recovery reads it as it was read, whatever Open
    // makes of it. Without the encoding noted, the base would seem lost.
    void baseReadInAChosenEncoding_data() {
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<int>("readAs");
        QTest::addColumn<QByteArray>("readPage");
        // Not noted: the journal has only the locale's page, as before.
        QTest::addColumn<bool>("noted");
        // Files Open reads otherwise. A Cyrillic line in UTF-16 LE without a
        // mark, whose few NUL bytes do not tell UTF-16, is UTF-8 with control
        // characters to Open.
        const QByteArray utf16 =
            QByteArray("\x41\x04\x42\x04\x40\x04\x3E\x04\x3A\x04\x30\x04\n\0", 14).repeated(40000);
        // DOS box drawing in CP866, which no detector takes for a page of its own.
        const QByteArray cp866 =
            QByteArray("\xC9\xCD\xCD\xBB\xBA  \xBA\xC8\xCD\xCD\xBC\n").repeated(30000);
        const QByteArray marked = "\xFE\xFF" + QByteArray("\0a\0\n", 4).repeated(100000);
        const int u16le = int(TextEncoding::Utf16Le), ansi = int(TextEncoding::LegacyAnsi);
        QTest::newRow("UTF-16 LE chosen") << utf16 << u16le << QByteArray("CP1252") << true;
        QTest::newRow("UTF-16 LE, not noted") << utf16 << u16le << QByteArray("CP1252") << false;
        QTest::newRow("UTF-16 BE with a mark, as Open reads it")
            << marked << int(TextEncoding::Utf16Be) << QByteArray("CP1252") << true;
        QTest::newRow("UTF-16 BE with a mark, not noted")
            << marked << int(TextEncoding::Utf16Be) << QByteArray("CP1252") << false;
        QTest::newRow("CP866 chosen") << cp866 << ansi << QByteArray("CP866") << true;
        QTest::newRow("CP866, not noted") << cp866 << ansi << QByteArray("CP866") << false;
    }
    void baseReadInAChosenEncoding() {
        QFETCH(QByteArray, fileBytes);
        QFETCH(int, readAs);
        QFETCH(QByteArray, readPage);
        QFETCH(bool, noted);
        QTemporaryDir dir;
        const QString file = dir.filePath("wide.txt");
        writeFile(file, fileBytes);
        const std::optional<DecodedText> text =
            decodeAs(fileBytes, TextEncoding(readAs), SingleByteCodePage(readPage));
        QVERIFY(text.has_value());
        journal::Header base;
        base.path = nativePath(file);
        base.format = text->format;
        base.file = fileStampOf(base.path, text->utf8, noted ? readPage : QByteArray("CP1252"),
                                contentHash(fileBytes));
        if (noted)
            base.file->decodedAs = TextEncoding(readAs);
        auto model = std::make_unique<Model>(dir.filePath("state"), text->utf8);
        model->journal.begin(base);
        model->insert(4, "typed");
        const QByteArray expected = model->text;
        const QString path = model->journal.path();
        model.reset(); // a crash
        const std::optional<RecoveredText> found = recoverFile(path);
        QVERIFY(found.has_value());
        // Open reads a marked file the same way, so only there the note is not needed.
        const bool baseFound = noted || fileBytes.startsWith("\xFE\xFF");
        QCOMPARE(!found->baseChanged, baseFound);
        QCOMPARE(found->text.value_or("<none>"), baseFound ? expected : QByteArray("<none>"));
    }

    // What this version adds to a journal reads back: a format's code page
    // (in the header and in a Format record) and the encoding the base file
    // was read in; a journal of version 2 still reads, without them.
    void versionThreeFieldsReadBack() {
        const auto record = [](journal::Kind kind, const QByteArray &body) {
            return journal::recordPrefix(kind, body.size()) + body +
                   journal::recordSuffix(kind, {body});
        };
        journal::Header header;
        header.path = "/tmp/wide.txt";
        header.format = DocumentFormat{TextEncoding::Utf16Be, true, LineBreak::Lf, {}};
        journal::FileStamp stamp;
        stamp.size = 8;
        stamp.textSize = 4;
        stamp.codePage = "CP866";
        stamp.contentHash = 77;
        stamp.decodedAs = TextEncoding::LegacyAnsi;
        header.file = stamp;
        const DocumentFormat oem{TextEncoding::LegacyAnsi, false, LineBreak::Cr, "CP437"};
        const QByteArray bytes = record(journal::Kind::Header, journal::headerBody(header)) +
                                 record(journal::Kind::Format, journal::formatBody(oem));
        const std::optional<journal::Parsed> parsed = journal::parse(bytes);
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->version, journal::Version);
        QCOMPARE(parsed->header, header);
        QCOMPARE(parsed->format, oem);
        QVERIFY(!parsed->damaged);
        // Version 2: the same header without the new fields.
        header.file->decodedAs.reset();
        header.format.encoding = TextEncoding::LegacyAnsi;
        const DocumentFormat plain{TextEncoding::Utf8, false, LineBreak::Cr, {}};
        const QByteArray old = record(journal::Kind::Header, journal::headerBody(header, 2)) +
                               record(journal::Kind::Format, journal::formatBody(plain, 2));
        const std::optional<journal::Parsed> older = journal::parse(old);
        QVERIFY(older.has_value());
        QCOMPARE(older->version, quint16(2));
        QCOMPARE(older->header, header);
        QCOMPARE(older->format, plain);
        QVERIFY(!older->damaged);
        // The seed of the journal fuzz target written by hand in this version reads too.
        const QByteArray seed = readFile(QStringLiteral(JOURNAL_SEEDS "/chosen-encoding.journal"));
        const std::optional<journal::Parsed> seeded = journal::parse(seed);
        QVERIFY(seeded.has_value());
        QCOMPARE(seeded->header.file->decodedAs, std::optional(TextEncoding::Utf16Le));
        QCOMPARE(seeded->format.codePage, QByteArray("CP866"));
        QCOMPARE(seeded->records.size(), 3);
        QVERIFY(!seeded->damaged);
    }

    // Every body length the Editor can hold comes back from its record's
    // prefix: past 4 GiB - 2 in the extended form.
    void recordLengthsOfEverySize_data() {
        QTest::addColumn<qint64>("bodySize");
        QTest::addColumn<qint64>("prefixSize");
        QTest::newRow("empty") << qint64(0) << qint64(5);
        QTest::newRow("the longest short form") << qint64(0xFFFFFFFE) << qint64(5);
        QTest::newRow("the length word itself") << qint64(0xFFFFFFFF) << qint64(13);
        QTest::newRow("4 GiB") << (qint64(1) << 32) << qint64(13);
        QTest::newRow("Upper Case on a 4.5 GB text") << qint64(4500000000) << qint64(13);
        QTest::newRow("the largest body") << journal::MaxBody << qint64(13);
    }
    void recordLengthsOfEverySize() {
        QFETCH(qint64, bodySize);
        QFETCH(qint64, prefixSize);
        const QByteArray prefix = journal::recordPrefix(journal::Kind::Snapshot, bodySize);
        QCOMPARE(prefix.size(), prefixSize);
        const std::optional<journal::RecordFrame> frame = journal::readRecordPrefix(prefix);
        QVERIFY(frame.has_value());
        QCOMPARE(frame->kind, journal::Kind::Snapshot);
        QCOMPARE(frame->bodyAt, prefixSize);
        QCOMPARE(frame->bodySize, bodySize);
        // What the writer counts for the journal's size.
        QCOMPARE(journal::recordSize(bodySize), prefixSize + bodySize + 4);
        QVERIFY(!journal::readRecordPrefix(prefix.chopped(1)));
    }

    // A record in the extended form reads back whatever its size (here small
    // ones, written by hand, in a journal between records of the short form),
    // and one cut off is damage after which nothing is read.
    void extendedRecordsReadBack() {
        const auto record = [](journal::Kind kind, const QByteArray &body, bool extended) {
            QByteArray prefix = journal::recordPrefix(kind, body.size());
            if (extended) {
                prefix = QByteArray(4, '\xff');
                QByteArray length(8, Qt::Uninitialized);
                qToLittleEndian(qint64(body.size()), length.data());
                prefix += length + char(kind);
            }
            return prefix + body + journal::recordSuffix(kind, {body});
        };
        QByteArray at(8, Qt::Uninitialized);
        qToLittleEndian(qint64(5), at.data());
        const QByteArray bytes = record(journal::Kind::Header, journal::headerBody({}), true) +
                                 record(journal::Kind::Snapshot, "whole text", true) +
                                 record(journal::Kind::Insert, at + " long", false) +
                                 record(journal::Kind::Insert, at + ",", true);
        const std::optional<journal::Parsed> parsed = journal::parse(bytes);
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->records.size(), 3);
        QVERIFY(!parsed->damaged);
        const std::optional<journal::Replayed> text = journal::replay(*parsed, std::nullopt);
        QVERIFY(text && text->complete);
        QCOMPARE(text->text, QByteArray("whole, long text"));
        // Cut inside the last record's long length: the records before it stay.
        const std::optional<journal::Parsed> cut = journal::parse(bytes.chopped(20));
        QVERIFY(cut.has_value());
        QCOMPARE(cut->records.size(), 2);
        QVERIFY(cut->damaged);
    }

    // The file a journal refers to changed: the journal's own snapshot is
    // the text; without one nothing can be rebuilt.
    void changedBaseFile_data() {
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("edits only") << false;
        QTest::newRow("a snapshot after the edits") << true;
    }
    void changedBaseFile() {
        QFETCH(bool, snapshot);
        QTemporaryDir dir;
        const QString file = dir.filePath("big.txt");
        const QByteArray &base = LargeText;
        auto model = journalOnLargeFile(dir, file);
        model->insert(5, "typed");
        if (snapshot)
            model->replace(model->text.toLower() + "end");
        const QByteArray expected = model->text;
        const QString path = model->journal.path();
        model.reset();
        // Before the file changes, the text rebuilds from it.
        QCOMPARE(recoverFile(path)->text.value_or("<none>"), expected);
        writeFile(file, base + "more");
        QList<AbandonedJournal> found = abandonedJournals(dir.filePath("state")).found;
        QCOMPARE(found.size(), 1);
        QVERIFY(found[0].baseChanged);
        QCOMPARE(found[0].text.has_value(), snapshot);
        if (snapshot)
            QCOMPARE(*found[0].text, expected);
        discardJournal(found[0]);
    }

    // A large file's journal refers to the file, which is told by its
    // content: a new time stamp alone changes nothing, other bytes of the
    // same size do, and what then can be rebuilt is offered.
    void baseFileToldByContent_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("touched") << "touch";
        QTest::newRow("saved again with the same bytes") << "rewrite";
        QTest::newRow("same size, a line changed") << "edit";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("removed") << "remove";
    }
    void baseFileToldByContent() {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString file = dir.filePath("big.txt");
        const QByteArray &base = LargeText;
        auto model = journalOnLargeFile(dir, file);
        // Typing near the start, a backspace, and a paste near the end.
        for (int i = 0; i < 5; ++i)
            model->insert(5 + i, QByteArray(1, "typed"[i]));
        model->remove(model->text.size() - 100, 10);
        model->insert(model->text.size() - 50, "pasted");
        const QByteArray expected = model->text;
        const QString path = model->journal.path();
        model.reset();
        struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
        const QByteArray native = nativePath(file);
        QByteArray edited = base;
        if (change == "touch") {
            QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        } else if (change == "rewrite") {
            QFile::remove(file);
            writeFile(file, base);
        } else if (change == "edit") {
            edited.replace(200000, 5, "ABCDE");
            writeFile(file, edited);
        } else if (change == "cut") {
            edited.truncate(1000);
            writeFile(file, edited);
        } else {
            QFile::remove(file);
        }
        const JournalScan scan = abandonedJournals(dir.filePath("state"));
        QCOMPARE(scan.found.size(), 1);
        const AbandonedJournal &found = scan.found[0];
        if (change == "touch" || change == "rewrite") {
            QCOMPARE(found.text.value_or("<none>"), expected);
            QVERIFY(!found.baseChanged);
            return;
        }
        QVERIFY(found.baseChanged && !found.text);
        QCOMPARE(found.inserted, (QList<QByteArray>{"typed", "pasted"}));
        if (change == "remove") {
            QVERIFY(!found.rebuilt);
            return;
        }
        QVERIFY(found.rebuilt);
        if (change == "edit") {
            // Every change fits: the file's own change stays with them.
            QCOMPARE(found.rebuilt->skipped, 0);
            QByteArray mixed = expected;
            mixed.replace(200000 + 5, 5, "ABCDE");
            QCOMPARE(found.rebuilt->text, mixed);
        } else {
            // The typing fits the short file; the delete and paste at the
            // old end do not, and the paste is kept as text.
            QCOMPARE(found.rebuilt->applied, 5);
            QCOMPARE(found.rebuilt->skipped, 2);
            QCOMPARE(found.rebuilt->skippedInsertions, QList<QByteArray>{"pasted"});
            QCOMPARE(found.rebuilt->text, edited.insert(5, "typed"));
        }
        QVERIFY(QFile::exists(path)); // kept until the user decides
    }

    // A journal that ends with a save whose file holds what was written is
    // removed without a word; a save cut short leaves it to be offered,
    // rebuilt on the copy of the old bytes where one is left.
    void journalOfAFinishedSave_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("saved") << "new";
        QTest::newRow("cut short, no copy") << "half";
        QTest::newRow("cut short, copy of the old bytes") << "half+copy";
        QTest::newRow("cut short, copy of other bytes") << "half+wrong copy";
    }
    void journalOfAFinishedSave() {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = dir.filePath("big.txt");
        const QByteArray &base = LargeText;
        auto model = journalOnLargeFile(dir, path);
        model->insert(7, "typed");
        const QByteArray saved = model->text;
        model->journal.saving(contentHash(saved), saved.size(), nativePath(path));
        const QString journalPath = model->journal.path();
        model.reset();
        writeFile(path, file == "new" ? saved
                                      : saved.left(saved.size() / 2) + base.mid(saved.size() / 2));
        const QString copy = dir.filePath(".big.txt.safety-abcdef");
        writeFile(copy, file.endsWith("wrong copy") ? QByteArray(base).replace(0, 1, "X") : base);
        const JournalScan scan =
            abandonedJournals(dir.filePath("state"), [&](QByteArrayView native) {
                return native == nativePath(path) && file.contains("copy") ? QStringList{copy}
                                                                           : QStringList();
            });
        if (file == "new") {
            QVERIFY(scan.found.isEmpty());
            QVERIFY(!QFile::exists(journalPath));
            return;
        }
        QCOMPARE(scan.found.size(), 1);
        if (file == "half+copy") {
            QCOMPARE(scan.found[0].text.value_or("<none>"), saved);
            QCOMPARE(scan.found[0].baseCopy, copy);
        } else {
            QVERIFY(!scan.found[0].text);
            QCOMPARE(scan.found[0].inserted, QList<QByteArray>{"typed"});
        }
    }

    // Typing with a backspace is one piece; a paste elsewhere another.
    void insertedPiecesFollowTheTyping() {
        QTemporaryDir dir;
        Model model(dir.path(), "some text\n");
        model.journal.begin(journal::Header{});
        for (const char c : QByteArray("abc"))
            model.insert(model.text.indexOf('\n'), QByteArray(1, c));
        model.remove(model.text.indexOf('\n') - 1, 1);
        model.insert(model.text.indexOf('\n'), "d");
        model.insert(0, "XYZ");
        const QByteArray bytes = readFile(model.journal.path()); // the records view it
        const std::optional<journal::Parsed> parsed = journal::parse(bytes);
        QVERIFY(parsed);
        QCOMPARE(journal::insertedPieces(*parsed), (QList<QByteArray>{"abd", "XYZ"}));
    }

    // Only regular files are read: a pipe under a journal's name is named
    // and skipped (opening it would wait for a writer forever), a file
    // whose header cannot be read is named for the user to decide.
    void strangeEntriesAreNamedNotRead() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("state");
        QVERIFY(QDir().mkpath(folder));
        const QString fifo = folder + "/edits-pipe00.journal";
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString garbage = folder + "/edits-junk00.journal";
        writeFile(garbage, "random bytes, not a journal");
        const QString link = folder + "/edits-link00.journal";
        QVERIFY(QFile::link(garbage, link));
        const JournalScan scan = abandonedJournals(folder);
        QVERIFY(scan.found.isEmpty());
        QCOMPARE(scan.notFiles, (QStringList{link, fifo}));
        QCOMPARE(scan.unreadable, QStringList{garbage});
        QVERIFY(QFile::exists(garbage) && QFile::exists(fifo));
    }
};

QTEST_GUILESS_MAIN(TestJournalFormat)
#include "tst_journalformat.moc"
