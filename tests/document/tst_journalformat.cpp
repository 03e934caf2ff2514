// The edit journal on its own: what a writer records reads back as the same
// text, and a damaged journal gives every change before the damage.

#include "base/nativepath.h"
#include "document/codepage.h"
#include "document/editjournal.h"
#include "document/journalrecovery.h"
#include "document/safetycopy.h"
#include "filebytes.h"
#include "journalmodel.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {
std::optional<RecoveredText> recoverFile(const QString &path) {
    return recoverText(readFile(path));
}

journal::Header fileBase(const QString &path, const QByteArray &text) {
    journal::Header base;
    base.path = nativePath(path);
    base.format.lineBreak = LineBreak::Lf;
    base.file = fileStampOf(base.path, text, legacyAnsiCodePage().name());
    return base;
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
        DocumentFormat legacy{TextEncoding::LegacyAnsi, false, LineBreak::Cr};
        model->journal.formatChanged(legacy);
        model->edit(random, 400);
        const QString path = model->journal.path();
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        // While this run holds it, no start-up offers it.
        QVERIFY(abandonedJournals(folder).isEmpty());
        const QByteArray expected = model->text;
        model.reset(); // a crash: the journal stays
        QList<AbandonedJournal> found = abandonedJournals(folder);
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
        const QByteArray base = QByteArray("0123456789\n").repeated(40000);
        writeFile(file, base);
        auto model = std::make_unique<Model>(dir.filePath("state"), base);
        model->journal.begin(fileBase(file, base));
        model->insert(5, "typed");
        if (snapshot)
            model->replace(model->text.toLower() + "end");
        const QByteArray expected = model->text;
        const QString path = model->journal.path();
        model.reset();
        // Before the file changes, the text rebuilds from it.
        QCOMPARE(recoverFile(path)->text.value_or("<none>"), expected);
        writeFile(file, base + "more");
        QList<AbandonedJournal> found = abandonedJournals(dir.filePath("state"));
        QCOMPARE(found.size(), 1);
        QVERIFY(found[0].baseChanged);
        QCOMPARE(found[0].text.has_value(), snapshot);
        if (snapshot)
            QCOMPARE(*found[0].text, expected);
        discardJournal(found[0]);
    }
};

QTEST_GUILESS_MAIN(TestJournalFormat)
#include "tst_journalformat.moc"
