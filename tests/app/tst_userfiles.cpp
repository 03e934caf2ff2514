// The files, names and settings a Linux user has: names without an
// extension or with quotes through the real file dialogs, pipes and devices,
// a settings store that cannot be written, absurd stored sizes.

#include "appearance/displayoptions.h"
#include "childprocess.h"
#include "document/codepage.h"
#include "filebytes.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "widgets/prompts.h"
#include "windowfixture.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Choices name a file type by its index in this list: 0 is the "*.txt;*.c" entry, and the rows
// below use 1 for All Files. A reordered filter would change what those numbers select.
const QList<FileType> Types = parseFilter(fileDialogFilter(QStringLiteral("*.txt;*.c")));

// Runs the real Open or Save dialog in dir, types `typed` into its name box
// with the file type `type` chosen and presses Enter. An overwrite question
// is recorded in `asked` and answered with `replace`.
std::optional<Prompts::FileChoice> typeIntoDialog(bool save, const QString &dir,
                                                  const QString &typed, int type,
                                                  QStringList *asked, bool replace = true) {
    DialogPrompts real;
    // The file name start.txt need not exist: it puts the dialog into dir, and the typed text
    // replaces it. "Txt" is the default extension, so "notes" can come back as "notes.Txt".
    const Prompts::FileRequest request{Types, type, QDir(dir).filePath(QStringLiteral("start.txt")),
                                       QStringLiteral("Txt")};
    bool typedIn = false;
    // The dialog call at the end blocks in its own event loop, so a repeating timer looks every 20
    // ms for whichever modal window is on top and acts on it from inside that loop.
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The message box is tested before the file dialog because it lies on top of it and is the
        // active modal window while it is open.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            *asked << box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            // After No the file dialog stays open and typedIn stops a second attempt at typing, so
            // without this reject the blocking call would not return.
            if (!replace) // back in the dialog: give up there
                QTimer::singleShot(50, [] {
                    if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                        d->reject();
                });
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // Ticks before the dialog is up find no QFileDialog, and ticks after the typing must not
        // type the name again.
        if (!dialog || typedIn)
            return;
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return;
        // Set before the keys are sent, so that a tick arriving during or after the typing leaves
        // the dialog alone.
        typedIn = true;
        // The user types into the focused name box of the active dialog.
        QApplication::setActiveWindow(dialog);
        edit->setFocus();
        // Selecting the offered name makes the first typed key replace it; otherwise the typed
        // text would be mixed with start.txt.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // Enter only after this handler returns: the overwrite question runs
        // its own loop, in which this timer must fire again.
        QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
    });
    // The timer has to run before the dialog opens, since the next call returns when the dialog is
    // closed. The result is empty when the dialog was rejected.
    driver.start();
    return save ? real.saveFileName(request) : real.openFileName(request);
}
} // namespace

// Checks how file names, special files and a damaged or extreme settings store pass through the
// program. Dialog tests go through typeIntoDialog, which drives the real file dialogs from a
// timer. The window tests queue their answers in ScriptedPrompts, trigger a menu action, and then
// compare the recorded messages, the editor text and the bytes on disk. Each test makes its own
// temporary folder or store, so rows do not depend on one another.
class TestUserFiles : public QObject {
    Q_OBJECT

private slots:
    // --- Names through the real dialogs.

    void saveDialogNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("existing"); // files and folders/ made first
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("askedAbout"); // the overwrite question's file, if any
        // No dot, no such file and file type 0: the default extension is added, and as notes.Txt
        // is new there is no question.
        QTest::newRow("new name without a dot") << "notes" << 0 << QStringList{} << "notes.Txt"
                                                << "";
        // A name that exists as typed is taken as it is, so the question is about Makefile and not
        // about Makefile.Txt.
        QTest::newRow("existing name without a dot")
            << "Makefile" << 0 << QStringList{"Makefile"} << "Makefile"
            << "Makefile";
        // With type 1, All Files, no extension is added to a new name.
        QTest::newRow("All Files, new name") << "README" << 1 << QStringList{} << "README"
                                             << "";
        // The dot belongs to the folder, not to the file name, so notes still counts as a name
        // without an extension and gets .Txt.
        QTest::newRow("in a dot folder")
            << ".config/notes" << 0 << QStringList{".config/"} << ".config/notes.Txt"
            << "";
        QTest::newRow("ending in a dot") << "notes." << 0 << QStringList{} << "notes."
                                         << "";
        QTest::newRow("with an extension") << "a.c" << 0 << QStringList{} << "a.c"
                                           << "";
        // The name is extended first and then looked up, so the question concerns notes.Txt
        // although the user typed notes.
        QTest::newRow("extended name exists")
            << "notes" << 0 << QStringList{"notes.Txt"} << "notes.Txt"
            << "notes.Txt";
        // File dialogs can read quoted parts as separate file names. The existing final.Txt is a
        // decoy: if the quoted word were taken out and extended, it would be hit and an overwrite
        // question would follow.
        QTest::newRow("quotes round a word")
            << "report \"final\".txt" << 0 << QStringList{"final.Txt"} << "report \"final\".txt"
            << "";
        QTest::newRow("quote and apostrophe")
            << "quo\"te's.txt" << 0 << QStringList{"te's.txt"} << "quo\"te's.txt"
            << "";
        QTest::newRow("existing name with quotes")
            << "a \"b\".txt" << 0 << QStringList{"a \"b\".txt"} << "a \"b\".txt"
            << "a \"b\".txt";
        QTest::newRow("one quote at the end") << "odd\"" << 1 << QStringList{} << "odd\""
                                              << "";
    }
    void saveDialogNames() {
        QFETCH(QString, typed);
        QFETCH(int, type);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QFETCH(QString, askedAbout);
        QTemporaryDir dir;
        for (const QString &name : existing) {
            // An entry ending in a slash becomes a folder, any other a file with the content
            // "old". Folders must be listed before files that lie in them.
            if (name.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(dir.path()).mkpath(name));
            else
                writeFile(dir.filePath(name), "old");
        }
        QStringList asked;
        const auto choice = typeIntoDialog(true, dir.path(), typed, type, &asked);
        QVERIFY(choice);
        QCOMPARE(choice->path, dir.filePath(expected));
        QCOMPARE(choice->typeIndex, type);
        // The count is checked before asked.first() is used below, which needs a non-empty list.
        QCOMPARE(asked.size(), askedAbout.isEmpty() ? 0 : 1);
        if (!askedAbout.isEmpty())
            QVERIFY2(asked.first().startsWith(askedAbout + QStringLiteral(" already exists")),
                     qPrintable(asked.first()));
    }

    // The No answer leaves the file dialog open, typeIntoDialog then rejects it, and the caller
    // gets an empty choice after exactly one question.
    void noToTheOverwriteQuestionChoosesNothing() {
        QTemporaryDir dir;
        writeFile(dir.filePath("Makefile"), "old");
        QStringList asked;
        QVERIFY(!typeIntoDialog(true, dir.path(), QStringLiteral("Makefile"), 0, &asked, false));
        QCOMPARE(asked.size(), 1);
    }

    void openDialogTakesAnyName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes round a word") << "report \"final\".txt";
        QTest::newRow("quote and apostrophe") << "quo\"te's.txt";
        QTest::newRow("no extension") << "Makefile";
        // Leading, trailing and doubled blanks belong to the name and must come back unchanged.
        QTest::newRow("blanks") << " two  blanks ";
    }
    void openDialogTakesAnyName() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        writeFile(dir.filePath(name), "text");
        // This file and the next are decoys carrying the parts that a split at the quotes would
        // yield, so a wrongly split name would open an existing file instead of failing visibly.
        writeFile(dir.filePath("final.txt"), "other");
        writeFile(dir.filePath("te's.txt"), "other");
        QStringList asked;
        // Type 1 is used so that the filter does not stand in the way of names such as Makefile.
        const auto choice = typeIntoDialog(false, dir.path(), name, 1, &asked);
        QVERIFY(choice);
        QCOMPARE(choice->path, dir.filePath(name));
        QVERIFY(asked.isEmpty());
    }

    // The save-changes prompt names the document with the dialog's choice.
    void promptSaveKeepsANameWithoutExtension() {
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        writeFile(dir.filePath("Makefile"), "all:\n");
        prompts.openAnswers.enqueue(Prompts::FileChoice{dir.filePath("Makefile"), 0});
        w.main->ui()->FileOpenItem->trigger();
        QTest::keyClicks(w.editor(), "x");
        // The scripted prompts are taken out while the real dialog runs and put back before the
        // next command, which draws its answers from their queues.
        Prompts::install(nullptr);
        QStringList asked;
        const auto choice = typeIntoDialog(true, dir.path(), QStringLiteral("Makefile"), 0, &asked);
        Prompts::install(&prompts);
        QVERIFY(choice);
        // File > New finds the typed x unsaved. The Yes agrees to saving, and the choice made in
        // the real dialog then says where.
        prompts.answers.enqueue(Prompts::Answer::Yes);
        prompts.saveAnswers.enqueue(*choice);
        w.main->ui()->FileNewItem->trigger();
        QCOMPARE(readFile(dir.filePath("Makefile")), QByteArray("xall:\n"));
        QVERIFY(!QFile::exists(dir.filePath("Makefile.Txt")));
    }

    // --- Only regular files are documents.

    void pipesAndDevicesAreNotOpened_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("kind");
        for (const char *route : {"Open", "command line"})
            for (const char *kind : {"fifo", "/dev/null"})
                QTest::addRow("%s, %s", route, kind) << route << kind;
    }
    void pipesAndDevicesAreNotOpened() {
        QFETCH(QString, route);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = kind;
        // A pipe is made in the temporary folder, while for /dev/null the row's text is the path
        // itself. Opening a pipe without a writer for reading would block, so the test would hang
        // if the program opened it before looking at its type.
        if (kind == "fifo") {
            path = dir.filePath("pipe");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        ScriptedPrompts prompts;
        const QString expected =
            QStringLiteral("\"%1\" is not a regular file - it cannot be opened.").arg(path);
        if (route == "Open") {
            WindowFixture w;
            QTest::keyClicks(w.editor(), "kept");
            prompts.openAnswers.enqueue(Prompts::FileChoice{path, 0});
            // The typed text is unsaved, so an answer is ready for the save-changes question. Even
            // with No the text must survive, because the new file is refused.
            prompts.answers.enqueue(Prompts::Answer::No);
            w.main->ui()->FileOpenItem->trigger();
            QCOMPARE(prompts.messages, QStringList{expected});
            QCOMPARE(w.editor()->text(), QStringLiteral("kept"));
            QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));
        } else {
            WindowFixture w({}, path);
            // The command line file is handled once events run, so the message is waited for
            // instead of being expected at once.
            QTRY_COMPARE(prompts.messages, QStringList{expected});
            QCOMPARE(w.editor()->length(), 0);
            QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));
        }
        QVERIFY(prompts.errors.isEmpty());
    }

    void pipesAndDevicesAreNotSavedOver_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("Save As") << "Save As";
        QTest::newRow("save-changes prompt") << "prompt";
    }
    void pipesAndDevicesAreNotSavedOver() {
        QFETCH(QString, route);
        QTemporaryDir dir;
        const QString pipe = dir.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // A socket stands for devices too: a test must never risk replacing
        // a real device node.
        const QString socketPath = dir.filePath("socket");
        const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketFd >= 0);
        // The failing checks below return from the function, and the guard closes the descriptor
        // on those paths too. The socket's entry in the folder outlives the close.
        auto closeSocket = qScopeGuard([socketFd] { ::close(socketFd); });
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketName = QFile::encodeName(socketPath);
        // Strictly smaller leaves room for the terminating zero, which the zero-initialised
        // address already holds.
        QVERIFY(size_t(socketName.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
        // Binding is what creates the socket's entry in the file system.
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        for (const QString &target : {pipe, socketPath}) {
            ScriptedPrompts prompts;
            WindowFixture w;
            QTest::keyClicks(w.editor(), "unsaved");
            prompts.saveAnswers.enqueue(Prompts::FileChoice{target, 0});
            bool closed = false;
            if (route == "Save As") {
                w.main->ui()->FileSaveAsItem->trigger();
            } else {
                prompts.answers.enqueue(Prompts::Answer::Yes);
                // Closing asks about the unsaved text, gets Yes and then the special file as
                // target. The refused save must also stop the close, so close() returns false.
                closed = w.main->close();
            }
            QCOMPARE(
                prompts.messages,
                QStringList{
                    QStringLiteral("\"%1\" is not a regular file - the text cannot be saved there.")
                        .arg(target)});
            QVERIFY(!closed);
            QVERIFY(w.editor()->isModified());
            QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));
            struct stat status;
            // The target must still exist and still be something other than a regular file: a save
            // that writes a new file and renames it over the target would fail here.
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
            QVERIFY(!S_ISREG(status.st_mode));
        }
        // QDir::System is needed because pipes and sockets are not listed as plain files. The
        // exact list also shows that the refused saves left no temporary file.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"pipe", "socket"}));
    }

    // --- A settings store that cannot be written does not keep the window open.

    void closeReportsAnUnwritableStoreOnceAndCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("store is a folder") << "folder";
        QTest::newRow("store read-only") << "0444";
        QTest::newRow("store unreadable") << "0000";
        QTest::newRow("lock is a folder") << "lock folder";
    }
    void closeReportsAnUnwritableStoreOnceAndCloses() {
        QFETCH(QString, how);
        // File modes do not bind the superuser: those rows run as nobody.
        if (how.startsWith('0') && !inChildProcess()) {
            runInChild({.unprivileged = true});
            return;
        }
        ScriptedPrompts prompts;
        WindowFixture w(regFile(""));
        const QString store = TRegIniFile::filePath();
        if (how == "folder") {
            QVERIFY(QFile::remove(store));
            QVERIFY(QDir().mkpath(store));
        } else if (how == "lock folder") {
            // A folder under the lock file's name keeps the lock from being created although the
            // store itself is writable.
            QVERIFY(QDir().mkpath(store + ".lock"));
        } else {
            // The row's text is octal, so base 8 is given: "0444" must become read-only for
            // everybody, not the decimal number 444.
            QVERIFY(::chmod(QFile::encodeName(store).constData(), how.toUInt(nullptr, 8)) == 0);
        }
        // The window closes although its position cannot be stored, and the failure is reported
        // once and without a question.
        QVERIFY(w.main->close());
        QCOMPARE(prompts.errors, QStringList{"Failed to create key Position."});
        QVERIFY(prompts.questions.isEmpty());
    }

    // --- A UTF-8 file with a stray byte stays UTF-8.

    void strayBytesStayRawAndTheRestIsUtf8() {
        // With a legacy code page set, the program has an alternative to UTF-8 for this file. Read
        // as CP1252, the two bytes of ü would show as two characters.
        setLegacyAnsiCodePage("CP1252");
        auto restore = qScopeGuard([] { setLegacyAnsiCodePage({}); });
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        // C3 BC is ü and C3 9F is ß, while FF cannot occur in UTF-8. The literal is split because
        // the e after \x9F would otherwise be read as another hex digit.
        const QByteArray bytes("Gr\xC3\xBC\xC3\x9F"
                               "e \xFF\r\n");
        writeFile(dir.filePath("in.txt"), bytes);
        prompts.openAnswers.enqueue(Prompts::FileChoice{dir.filePath("in.txt"), 0});
        w.main->ui()->FileOpenItem->trigger();
        QCOMPARE(w.editor()->textBytes().toByteArray(), bytes);
        QVERIFY(w.editor()->text().startsWith(QStringLiteral(u"Grüße ")));
        w.editor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        w.editor()->insertAt(QStringLiteral(u"Ω"), 1, 0);
        prompts.saveAnswers.enqueue(Prompts::FileChoice{dir.filePath("out.txt"), 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QVERIFY(prompts.questions.isEmpty());
        // The stray FF is written back as the single byte it was, and the new Ω follows as CE A9.
        QCOMPARE(readFile(dir.filePath("out.txt")), bytes + "\xCE\xA9");
    }

    // --- Case conversion in a legacy document.

    void upperCaseKeepsAWindows1252DocumentSavable() {
        setLegacyAnsiCodePage("CP1252");
        auto restore = qScopeGuard([] { setLegacyAnsiCodePage({}); });
        ScriptedPrompts prompts;
        WindowFixture w;
        QTemporaryDir dir;
        writeFile(dir.filePath("in.txt"), "5 \xB5m \xFF\r\n");
        prompts.openAnswers.enqueue(Prompts::FileChoice{dir.filePath("in.txt"), 0});
        w.main->ui()->FileOpenItem->trigger();
        w.editor()->selectAll();
        prompts.answers.enqueue(Prompts::Answer::Yes);
        w.main->ui()->Grossbuchstaben->trigger();
        prompts.saveAnswers.enqueue(Prompts::FileChoice{dir.filePath("out.txt"), 0});
        w.main->ui()->FileSaveAsItem->trigger();
        QCOMPARE(prompts.questions, QStringList{"Change selected Text to Upper Case?"});
        // Upper case of ÿ (FF) is Ÿ, which CP1252 has at 9F. Upper case of the micro sign (B5) is
        // a Greek capital letter outside CP1252, so that byte stays as it is.
        QCOMPARE(readFile(dir.filePath("out.txt")), QByteArray("5 \xB5M \x9F\r\n"));
    }

    // --- Stored numbers beyond any sense.

    void hugeStoredTabWidthAndSizeAreClamped() {
        // The tab width is the largest 32-bit int, so a multiplication in int would overflow and
        // could turn negative, which the check for a positive tab step would show.
        const QByteArray store =
            regFile("[HKEY_CURRENT_USER\\vornemo\\TabWidth]\r\n@=\"2147483647\"\r\n\r\n"
                    "[HKEY_CURRENT_USER\\vornemo\\Position]\r\n\"Width\"=\"99999999\"\r\n"
                    "\"Height\"=\"99999999\"\r\n\r\n");
        WindowFixture w(store);
        const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
        QVERIFY(w.editor()->look().tabPixels > 0);
        QVERIFY(w.editor()->look().tabPixels <= desktop.width());
        // The window is cut to the screen, and that is what is stored back.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(area.contains(w.main->frameGeometry()));
        // Read before the close, so that the stored number is compared with the width the window
        // really had, not with 99999999.
        const int width = w.main->width();
        ScriptedPrompts prompts;
        QVERIFY(w.main->close());
        QVERIFY2(
            w.storeText().contains(QByteArray("\"Width\"=\"") + QByteArray::number(width) + '"'),
            w.storeText().constData());
    }
};

// QTEST_MAIN supplies the application object that the windows and dialogs need.
QTEST_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
