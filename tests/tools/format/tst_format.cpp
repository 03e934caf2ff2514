// Floppy-disk format through the dialog: real formats of 1.44 MB image files
// checked with dosfstools, mtools and file, and drives that are refused.

#include "childprocess.h"
#include "modalscript.h"
#include "scriptedprompts.h"
#include "tools/format/diskformat.h"
#include "tools/format/format.h"
#include "tools/format/formatdialog.h"
#include "ui_formatdialog.h"
#include "ui_mainform.h"
#include "windowfixture.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <source_location>
#include <unistd.h>

namespace {
// Runs floppy formats through the real dialog, with an image file in a temporary folder as the
// drive. withFormatDialog opens the dialog and works it while it is up, and formatIn starts a
// format there and waits for its end. ScriptedPrompts holds the answers and collects the
// questions, errors and messages, which are compared after the dialog has closed. The image starts
// with one byte value throughout, so its content afterwards shows which sectors were written, and
// separate command-line tools judge the file system.
constexpr qint64 ImageBytes = 1474560;
// Must differ from zero, because the sectors a full format writes are expected to read back as
// zeros.
constexpr char Fill = char(0xAA);

// An image whose every byte is Fill, so written sectors can be told apart.
QString makeImage(const QTemporaryDir &dir, const QString &name = QStringLiteral("floppy.img")) {
    const QString path = dir.filePath(name);
    QFile f(path);
    // QVERIFY returns without a value and so cannot be used in a function that returns a string;
    // qFatal ends the program instead.
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(ImageBytes, Fill)) != ImageBytes)
        qFatal("cannot write the test image");
    return path;
}

// A file that cannot be opened gives an empty array, which then fails the callers' comparisons of
// size or content.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Run {
    // Stays -1 when the program did not start, took too long or crashed, so a check for 0 fails in
    // all these cases.
    int exitCode = -1;
    QString output;
};
Run run(const QString &program, const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes mtools skip most of its sanity checks on the disk; of the tools run here only minfo
    // reads it.
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

QString tool(const QString &name) {
    QString path = QStandardPaths::findExecutable(name);
    // The sbin folders are often not in an ordinary user's PATH, though mkfs.fat and fsck.fat are
    // usually installed there. The result is empty when the second search fails too.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// Triggers a command that opens the format dialog; `inside` works the dialog
// while it is open, after which the dialog is closed with its Close button.
// Fails the test when the dialog never opens or does not close.
bool withFormatDialog(const std::function<void()> &trigger,
                      const std::function<void(TFormatDialog &)> &inside,
                      std::source_location where = std::source_location::current()) {
    // The script has to exist before trigger() runs, since it must work the dialog while the
    // trigger is still busy showing it. The default argument for where takes the caller's
    // position, so a failure can point at the test and not at this helper.
    ModalScript<TFormatDialog> script(
        [&](TFormatDialog *dialog) {
            inside(*dialog);
            // A failed check makes inside return early, perhaps with a format still running. The
            // button then means Cancel, so that click is spent on cancelling and another is needed
            // for closing.
            if (dialog->isRunning())
                dialog->ui()->CloseBtn->click(); // cancels
            dialog->ui()->CloseBtn->click();
        },
        where);
    trigger();
    return script.seen();
}

// Sets the dialog's choices, presses Start and waits until the format ends.
void formatIn(TFormatDialog &d, FloppyCapacity capacity, bool quick, const QString &label) {
    d.setCapacity(capacity);
    d.ui()->QuickFormatCheck->setChecked(quick);
    d.ui()->VolumeLabelEdit->setText(label);
    d.ui()->StartBtn->click();
    // The wait keeps handling events, so the format can go on meanwhile. A refused format also
    // satisfies it, as nothing is running then. On a timeout only this function returns, and the
    // caller's next lines still run.
    QTRY_VERIFY_WITH_TIMEOUT(!d.isRunning(), 60000);
}
} // namespace

class TestFormat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // When initTestCase fails, Qt Test runs none of the tests, so a missing tool is reported
        // once by its name and not as a puzzling failure later.
        for (const char *name : {"mkfs.fat", "fsck.fat", "minfo", "file"})
            QVERIFY2(!tool(QString::fromLatin1(name)).isEmpty(), name);
    }

    // The command formats through the dialog; independent tools read the result.
    void formatImage_data() {
        // The object name of the QAction that is looked up in the main window and triggered.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("small");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("media");
        // Sectors of 512 bytes in the layout: 2880 fill the whole image of 1474560 bytes, while
        // 1440 take 737280 bytes, the first half.
        QTest::addColumn<int>("sectors");
        QTest::newRow("quick 1.44 MB from the menu") << "Fmt1" << true << false << "work disk"
                                                     << "0xf0" << 2880;
        QTest::newRow("full 1.44 MB from the button") << "FormatBtn" << false << false << ""
                                                      << "0xf0" << 2880;
        QTest::newRow("quick 720 KB") << "Fmt1" << true << true << "HALF"
                                      << "0xf9" << 1440;
        // A label of the full 11 characters, which needs no padding in the boot sector.
        QTest::newRow("full 720 KB") << "FormatBtn" << false << true << "LOW-DENSITY"
                                     << "0xf9" << 1440;
    }
    void formatImage() {
        QFETCH(QString, command);
        QFETCH(bool, quick);
        QFETCH(bool, small);
        QFETCH(QString, label);
        QFETCH(QString, media);
        QFETCH(int, sectors);
        QTemporaryDir dir;
        const QString image = makeImage(dir);
        ScriptedPrompts prompts;
        prompts.answers << Prompts::Answer::Yes;
        WindowFixture w;
        w.main->DskFmt1->setDevicePath(image);
        // Text and a set modified flag give the later checks something to lose if the command
        // touched the document.
        w.editor()->setText(QStringLiteral("keep me"));
        w.editor()->setModified(true);
        const QString caption = w.main->windowTitle();
        auto *action = w.main->findChild<QAction *>(command);
        QVERIFY(action);

        int maximum = 0;
        const bool shown = withFormatDialog(
            [&] { action->trigger(); },
            [&](TFormatDialog &d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("Format 3½ Floppy (A:)"));
                // Checks the choices the dialog opens with, before formatIn replaces them.
                QVERIFY(d.ui()->QuickFormatCheck->isChecked());
                QCOMPARE(d.capacity(), FloppyCapacity::Mb1440);
                // Keeps the largest maximum seen while the bar moves, to be compared with the
                // number of tracks at the end.
                connect(d.ui()->FormatProgress, &QProgressBar::valueChanged, &d,
                        [&] { maximum = qMax(maximum, d.ui()->FormatProgress->maximum()); });
                formatIn(d, small ? FloppyCapacity::Kb720 : FloppyCapacity::Mb1440, quick, label);
                QVERIFY(d.isVisible());
            });
        QVERIFY(shown);
        QCOMPARE(prompts.questions.size(), 1);
        QVERIFY(prompts.questions[0].startsWith(
            "WARNING: Formatting will ERASE ALL data on this disk."));
        QCOMPARE(prompts.errors, QStringList());
        QCOMPARE(prompts.messages.size(), 1);
        const QString summary = prompts.messages[0];
        QVERIFY2(summary.startsWith("Format Complete.\n"), qPrintable(summary));

        // The document is untouched by the command.
        QCOMPARE(w.editor()->text(), QStringLiteral("keep me"));
        QVERIFY(w.editor()->isModified());
        QCOMPARE(w.main->windowTitle(), caption);

        // Independent checks of the file system.
        const Run fsck = run(tool("fsck.fat"), {"-n", image});
        QVERIFY2(fsck.exitCode == 0, qPrintable(fsck.output));
        // Takes the total from a text such as "0/2847 clusters", here 2847.
        const auto clusters = QRegularExpression(R"(\d+/(\d+) clusters)").match(fsck.output);
        QVERIFY2(clusters.hasMatch(), qPrintable(fsck.output));
        const Run file = run(tool("file"), {"-b", image});
        QVERIFY2(file.output.contains("FAT (12 bit)"), qPrintable(file.output));
        // The label field is 11 bytes padded with blanks, so "work disk" is looked for as "WORK
        // DISK" and two blanks.
        const QString stored = label.toUpper();
        if (stored.isEmpty())
            QVERIFY2(file.output.contains("unlabeled"), qPrintable(file.output));
        else
            QVERIFY2(
                file.output.contains(QStringLiteral("label: \"%1\"").arg(stored.leftJustified(11))),
                qPrintable(file.output));
        // The name :: stands for the image given with -i.
        const Run minfo = run(tool("minfo"), {"-i", image, "::"});
        QVERIFY2(minfo.exitCode == 0, qPrintable(minfo.output));
        QVERIFY2(minfo.output.contains(QStringLiteral("small size: %1 sectors").arg(sectors)),
                 qPrintable(minfo.output));
        QVERIFY2(minfo.output.contains("sector size: 512 bytes"), qPrintable(minfo.output));
        QVERIFY2(minfo.output.contains("media descriptor byte: " + media),
                 qPrintable(minfo.output));
        const auto clusterSectors =
            QRegularExpression(R"(cluster size: (\d+) sectors)").match(minfo.output);
        QVERIFY(clusterSectors.hasMatch());
        // For example, 2847 clusters of one sector give 2847 * 1 * 512 = 1457664 bytes. The same
        // figure is expected as total and as available, because a new disk holds no files.
        const qint64 total =
            clusters.captured(1).toLongLong() * clusterSectors.captured(1).toInt() * 512;
        QVERIFY2(summary.contains(QLocale().toString(total) + " bytes total disk space."),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QLocale().toString(total) + " bytes available on disk."),
                 qPrintable(summary));

        // A full format wrote every sector of the layout; a quick one left the data area alone.
        const QByteArray bytes = readAll(image);
        QCOMPARE(bytes.size(), ImageBytes);
        const qint64 layoutBytes = qint64(sectors) * 512;
        // The last sector of the layout lies in the data area, beyond the boot sector, the FATs
        // and the root directory, so making the file system alone leaves it as it was.
        const QByteArray lastSector = bytes.mid(layoutBytes - 512, 512);
        QCOMPARE(lastSector == QByteArray(512, '\0'), !quick);
        QCOMPARE(lastSector == QByteArray(512, Fill), quick);
        // For 720 KB the second half of the image must be untouched. For 1.44 MB both sides are
        // empty.
        QCOMPARE(bytes.mid(layoutBytes), QByteArray(ImageBytes - layoutBytes, Fill));
        // Both layouts have 160 tracks, counting each side: 2880 / 18 and 1440 / 9. In a quick
        // format the bar must not move with a maximum above 0.
        QCOMPARE(maximum, quick ? 0 : sectors / (small ? 9 : 18));
    }

    void cancelStopsFullFormatBetweenTracks() {
        QTemporaryDir dir;
        const QString image = makeImage(dir);
        ScriptedPrompts prompts;
        prompts.answers << Prompts::Answer::Yes;
        QWidget owner;
        TFormat format(&owner);
        format.setDevicePath(image);
        format.FormatType = TFormat::fmtFull;
        const bool shown = withFormatDialog(
            [&] { QCOMPARE(format.Execute(), TFormat::Result::NotFormatted); },
            [&](TFormatDialog &d) {
                QVERIFY(!d.ui()->QuickFormatCheck->isChecked());
                // Idle, the progress bar is not shown (an empty bar looks like a text field);
                // while the format runs it is, with the share done on it.
                QProgressBar *bar = d.ui()->FormatProgress;
                QVERIFY(!bar->isVisible());
                QString shownAtThree;
                // Cancelling from inside the signal fixes the moment: the click comes when the
                // third track is reported. The text is only stored here and checked after the
                // format has ended.
                connect(bar, &QProgressBar::valueChanged, &d, [&](int value) {
                    if (value == 3) {
                        shownAtThree = bar->isVisible() ? bar->text() : QString();
                        d.ui()->CloseBtn->click();
                    }
                });
                d.ui()->StartBtn->click();
                // Start returns while the format is still running, which leaves room for the
                // Cancel click between tracks.
                QVERIFY(d.isRunning());
                QVERIFY(bar->isVisible());
                QCOMPARE(d.ui()->CloseBtn->text(), QStringLiteral("Cancel"));
                QTRY_VERIFY_WITH_TIMEOUT(!d.isRunning(), 60000);
                QVERIFY(d.isVisible());
                QCOMPARE(d.ui()->CloseBtn->text(), QStringLiteral("&Close"));
                QVERIFY2(shownAtThree.endsWith(QLatin1Char('%')), qPrintable(shownAtThree));
                QVERIFY(!bar->isVisible());
            });
        QVERIFY(shown);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].startsWith("Format was cancelled"),
                 qPrintable(prompts.messages[0]));
        const QByteArray bytes = readAll(image);
        // Three tracks of 18 sectors are 27648 bytes. They must be all zeros, the boot sector
        // included, so a cancelled format has not gone on to make a file system.
        const qint64 written = 3 * 18 * 512;
        QCOMPARE(bytes.left(written), QByteArray(written, '\0'));
        QCOMPARE(bytes.mid(written), QByteArray(ImageBytes - written, Fill));
    }

    // Refusals: one error that says why, no report of a format, and the
    // disk as it was. What can be known before formatting is said before the
    // erase warning, so the user is not asked in vain. Root may write anything, so the read-only
    // image is tried as an ordinary user.
    void refusedBeforeAnythingIsWritten_data() {
        // Relative to a temporary folder; "image" is a fresh image.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QByteArray>("mkfs"); // a stand-in mkfs.fat script; empty: the real one
        QTest::addColumn<bool>("readOnly");   // the image may not be written
        // How often the erase warning is shown: 0 when the refusal comes first, 1 when the format
        // fails after the user agreed.
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("error"); // a pattern of the error; %1 is the image's path
        // The error column is a regular expression, so signs such as * and . in the fixed text
        // must be escaped.
        const auto literal = [](const char *text) {
            return QRegularExpression::escape(QString::fromUtf8(text));
        };
        QTest::newRow("no drive")
            << "fd0"
            << "" << true << QByteArray() << false << 0
            << literal("This computer has no floppy drive A: (there is no device ");
        QTest::newRow("label with a star")
            << "image"
            << "A*B" << true << QByteArray() << false << 0
            << literal("The volume label cannot contain the character '*'.");
        QTest::newRow("a folder") << "."
                                  << "" << true << QByteArray() << false << 0
                                  << literal("is a folder, not a disk drive.");
        // The script writes its complaint to standard error and exits with 1. The pattern wants
        // that complaint inside the reported error, and (.|\n)* lets it stand on a later line,
        // since a dot alone does not match a line break.
        QTest::newRow("mkfs.fat fails")
            << "image"
            << "" << true
            << QByteArray("#!/bin/sh\necho 'mkfs.fat: unable to open the disk: Input/output error' "
                          ">&2\nexit 1\n")
            << false << 1
            << "^" + literal("mkfs.fat could not make the file system on drive A:") + "(.|\n)*" +
                   literal("mkfs.fat: unable to open the disk: Input/output error");
        QTest::newRow("read-only image")
            << "image"
            << "" << false << QByteArray() << true << 0
            << "^" + literal("You have no permission to write to ") + "%1\\.$";
    }
    void refusedBeforeAnythingIsWritten() {
        QFETCH(QString, device);
        QFETCH(QString, label);
        QFETCH(bool, quick);
        QFETCH(QByteArray, mkfs);
        QFETCH(bool, readOnly);
        QFETCH(int, questions);
        QFETCH(QString, error);
        // In the child inChildProcess() is true, so the row goes on to the body below; the parent
        // returns before it makes an image of its own.
        if (readOnly && !inChildProcess()) {
            runInChild({.unprivileged = true});
            return;
        }
        QTemporaryDir dir;
        const QString image = makeImage(dir);
        const QString path = device == "image" ? image : dir.filePath(device);
        // Done only after makeImage, which needs to write the file.
        if (readOnly)
            QVERIFY(QFile::setPermissions(image,
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        ScriptedPrompts prompts;
        // The answer is ready even in rows that expect no question, so a warning shown by mistake
        // is agreed to and then caught by the count.
        prompts.answers << Prompts::Answer::Yes;
        QWidget owner;
        TFormat format(&owner);
        format.setDevicePath(path);
        // A folder of its own keeps the script out of the listing of dir that is compared at the
        // end.
        QTemporaryDir tools;
        if (!mkfs.isEmpty()) {
            const QString program = tools.filePath("mkfs-failing");
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(mkfs);
            // Linux does not run a file that is still open for writing, and closing also flushes
            // the script to disk.
            script.close();
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            format.setMkfsProgram(program);
        }
        QVERIFY(withFormatDialog([&] { QCOMPARE(format.Execute(), TFormat::Result::NotFormatted); },
                                 [&](TFormatDialog &d) {
                                     formatIn(d, FloppyCapacity::Mb1440, quick, label);
                                     QVERIFY(d.isVisible());
                                 }));
        QCOMPARE(prompts.questions.size(), questions);
        QCOMPARE(prompts.errors.size(), 1);
        // The path goes into a pattern and is escaped for that. Rows without %1 skip arg(), which
        // would warn about the missing place marker.
        const QRegularExpression pattern(
            error.contains("%1") ? error.arg(QRegularExpression::escape(image)) : error);
        QVERIFY2(pattern.match(prompts.errors[0]).hasMatch(), qPrintable(prompts.errors[0]));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(readAll(image), QByteArray(ImageBytes, Fill));
        // The image must still be alone in the folder; trying to open the missing fd0, for one,
        // must not create it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"floppy.img"});
    }
};

// The dialog and main window are widgets, so this test needs a full QApplication.
QTEST_MAIN(TestFormat)
#include "tst_format.moc"
