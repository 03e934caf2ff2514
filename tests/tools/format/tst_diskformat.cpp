// The rules of the disk format runner that need no disk: which volume labels
// are taken and how, and the messages for a drive that cannot be opened.

#include "tools/format/diskformat.h"

#include <QtTest>

#include <cerrno>

// Checks as plain text functions how volume labels are judged and stored and how an open error is
// worded. Qt Test runs each test slot once per row of the table made by the slot of the same name
// ending in _data, and QFETCH reads that row's columns by name and type. Error numbers and the
// device path are passed in as values, so no drive is opened.
class TestDiskFormat : public QObject {
    Q_OBJECT

private slots:
    void labelRules_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("problem"); // part of the message; empty when accepted
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        // Exactly 11 characters, the longest label taken, with the blank inside it kept.
        QTest::newRow("capitals and digits") << "BACKUP 2024"
                                             << ""
                                             << "BACKUP 2024";
        QTest::newRow("small letters become capitals") << "letters"
                                                       << ""
                                                       << "LETTERS";
        QTest::newRow("surrounding blanks dropped") << "  DISK  "
                                                    << ""
                                                    << "DISK";
        // Also 11 characters, so the remaining allowed signs need a row of their own.
        QTest::newRow("allowed punctuation") << "!#$%&'()-@^"
                                             << ""
                                             << "!#$%&'()-@^";
        QTest::newRow("more punctuation") << "_`{}~"
                                          << ""
                                          << "_`{}~";
        // One character over the limit. The stored column is not compared for a refused label.
        QTest::newRow("twelve characters") << "ABCDEFGHIJKL"
                                           << "has 12 characters; a label holds at most 11"
                                           << "";
        QTest::newRow("star") << "A*B"
                              << "cannot contain the character '*'"
                              << "";
        QTest::newRow("full stop") << "V1.0"
                                   << "cannot contain the character '.'"
                                   << "";
        QTest::newRow("backslash") << "A\\B"
                                   << "cannot contain the character '\\'"
                                   << "";
        QTest::newRow("quote") << "SAY\"HI"
                               << "cannot contain the character '\"'"
                               << "";
        // The literal is decoded as UTF-8, so the message must name one whole character and not a
        // single byte of it.
        QTest::newRow("letter outside ASCII") << "ÄPFEL"
                                              << "cannot contain the character 'Ä'"
                                              << "";
        // The tab stands between letters, where dropping the surrounding blanks cannot remove it.
        // Being invisible, it is reported by its code point.
        QTest::newRow("tab") << "A\tB"
                             << "cannot contain the character U+0009"
                             << "";
    }
    void labelRules() {
        QFETCH(QString, label);
        QFETCH(QString, problem);
        QFETCH(QString, stored);
        const QString message = volumeLabelProblem(label);
        // Every string contains the empty string, so contains() would pass an accepted label
        // whatever the message was. The message must therefore be empty here, and only then is the
        // stored form compared.
        if (problem.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(fatVolumeLabel(label), stored);
        } else {
            QVERIFY2(message.contains(problem), qPrintable(message));
        }
    }

    void openErrorMessages_data() {
        QTest::addColumn<int>("err");
        QTest::addColumn<bool>("deviceFile");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no device")
            << ENOENT << false << ""
            << "This computer has no floppy drive A: (there is no device /dev/fd0).";
        QTest::newRow("no disk") << ENXIO << true << "floppy"
                                 << "There is no disk in drive A: (/dev/fd0).";
        // A second error number for an empty drive, which must give the same sentence as ENXIO.
        QTest::newRow("no medium") << ENOMEDIUM << true << "floppy"
                                   << "There is no disk in drive A: (/dev/fd0).";
        QTest::newRow("not in the group")
            << EACCES << true << "floppy"
            << "Only members of the group 'floppy' may write floppy disks";
        // With no group name passed in, the message must still name 'floppy'.
        QTest::newRow("group unknown") << EACCES << true << ""
                                       << "group 'floppy'";
        // The same EACCES on something that is not a device file asks for the plain permission
        // sentence, although a group is given.
        QTest::newRow("read-only file") << EACCES << false << "root"
                                        << "You have no permission to write to /dev/fd0.";
        QTest::newRow("write-protected") << EROFS << true << "floppy"
                                         << "is write-protected";
        QTest::newRow("mounted") << EBUSY << true << "floppy"
                                 << "is in use";
    }
    void openErrorMessages() {
        QFETCH(int, err);
        QFETCH(bool, deviceFile);
        QFETCH(QString, group);
        QFETCH(QString, expected);
        const QString message =
            openErrorMessage(err, QStringLiteral("/dev/fd0"), deviceFile, group);
        // Some rows hold only a part of the sentence, so the text around it may change without
        // breaking them.
        QVERIFY2(message.contains(expected), qPrintable(message));
    }
};

// Starts a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestDiskFormat)
#include "tst_diskformat.moc"
