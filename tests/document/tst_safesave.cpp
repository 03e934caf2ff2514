// The safe save: a new version replaces the file whole or not at all, and
// the file keeps its permissions, owner, links, attributes and ACLs; a save
// that fails leaves the old text and says why.

#include "base/nativepath.h"
#include "base/platformerror.h"
#include "base/statefolder.h"
#include "childprocess.h"
#include "document/backupname.h"
#include "document/safesave.h"
#include "filebytes.h"
#include "nativefiles.h"
#include "smalltmpfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// The error text a save throws, empty when it succeeded.
QString saveError(const QString &path, const QByteArray &bytes) {
    // Only a PlatformError becomes text; an exception of another type leaves this helper and is
    // not mistaken for a save error.
    try {
        saveFileSafely(path, bytes);
    } catch (const PlatformError &e) {
        return e.text();
    }
    return {};
}

struct stat statOf(const QString &path) {
    // The zeroed struct matters when stat fails, since the result is not checked: a file that has
    // just vanished then shows mode 0. Links are followed, so this describes the target.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A failing QVERIFY in a helper returns only from the helper; the test is marked as failed, but
// its caller goes on.
void setMode(const QString &path, mode_t mode) {
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// 65534 is the id that the unprivileged child process saves under, so the file becomes that
// child's own. Giving a file away needs root.
void giveToNobody(const QString &path) {
    QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
}

// Records and copies in a state folder: none once a save has ended well.
QStringList stateFiles(const QString &stateHome) {
    return filesIn(stateHome + QStringLiteral("/vornemo"));
}

// Returns nullopt when the attribute cannot be read, which keeps a missing attribute apart from an
// empty one. A value longer than the 4096 byte buffer also ends as nullopt.
std::optional<QByteArray> attribute(const QString &path, const char *name) {
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t n =
        ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    if (n < 0)
        return std::nullopt;
    // getxattr returns the length and adds no terminator, so the buffer is cut to it: "kept"
    // leaves 4 bytes.
    value.truncate(n);
    return value;
}

// The ACL entries of a file as getfacl lists them.
QByteArray aclOf(const QString &path) {
    QProcess p;
    // Leaving out the header drops the file name and owner, so two outputs can be compared as they
    // are. If the tool cannot start, the result is empty.
    p.start(QStringLiteral("getfacl"),
            {QStringLiteral("--omit-header"), QStringLiteral("--absolute-names"), path});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// False covers a missing tool as well as a refused change, because execute then returns a negative
// number.
bool setfacl(const QStringList &args) {
    return QProcess::execute(QStringLiteral("setfacl"), args) == 0;
}
} // namespace

// Runs real saves on files in temporary folders and looks at the result through system calls:
// text, inode, mode, owner, attributes and leftover files. A save either replaces the file by a
// new one or writes into the existing one, and an unchanged inode number tells the second from the
// first. Tests that need another user or a file size limit have two halves: the parent prepares
// the files and calls runInChild, and the same function, finding inChildProcess true, does the
// save there. Paths cross over in environment variables, and tests needing root skip themselves
// without it.
class TestSafeSave : public QObject {
    Q_OBJECT

private slots:
    // Save, backup and link following keep a name that is not UTF-8.
    void nameThatIsNotUtf8IsSavedUnderItsOwnBytes() {
        QTemporaryDir dir;
        // The byte e9 followed by "s" or "." is not valid UTF-8, so an ordinary decoding would
        // lose it; pathFromNative has to carry it through QString and back.
        const QString file = dir.path() + pathFromNative("/r\xe9sum\xe9.txt");
        writeBytes(file, "old");
        // The backup is made before the save, so it must hold "old" afterwards. Its name has the
        // first letter of the suffix replaced: .txt becomes .~xt.
        QVERIFY(copyReplacing(file, MakeBackupName(file)));
        QCOMPARE(saveError(file, "new"), QString());
        QCOMPARE(readBytes(file), QByteArray("new"));
        QCOMPARE(readBytes(dir.path() + pathFromNative("/r\xe9sum\xe9.~xt")), QByteArray("old"));
        const QString link = dir.path() + pathFromNative("/l\xefnk");
        // The link holds a relative name, yet followLinks must return the full path, resolved
        // against the folder of the link.
        QVERIFY(::symlink("r\xe9sum\xe9.txt", nativePath(link).constData()) == 0);
        QCOMPARE(followLinks(link), file);
        QCOMPARE(saveError(link, "through"), QString());
        QCOMPARE(readBytes(file), QByteArray("through"));
        // Nothing else appeared: no name with U+FFFD, no temporary file.
        QList<QByteArray> names;
        // The folder is read with readdir so that the names are compared as raw bytes, with no
        // conversion in between.
        DIR *folder = ::opendir(QFile::encodeName(dir.path()).constData());
        QVERIFY(folder);
        while (const dirent *entry = ::readdir(folder))
            if (entry->d_name[0] != '.')
                names.append(entry->d_name);
        ::closedir(folder);
        // readdir promises no order. Sorted by bytes, ".txt" comes before ".~xt", because "t" is
        // 74 and "~" is 7e in hexadecimal.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QList<QByteArray>{"l\xefnk", "r\xe9sum\xe9.txt", "r\xe9sum\xe9.~xt"}));
    }

    void saveKeepsPermissionsAndOwner() {
        QTemporaryDir dir;
        const QString path = dir.filePath("script.sh");
        writeFile(path, "#!/bin/sh\n");
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(::chmod(native.constData(), 0750) == 0);
        // Only root can give a file to another owner, so the owner is checked just in that case;
        // the mode is checked for everybody.
        const bool root = geteuid() == 0;
        if (root)
            QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
        QCOMPARE(saveError(path, "#!/bin/sh\necho hi\n"), QString());
        QCOMPARE(readFile(path), QByteArray("#!/bin/sh\necho hi\n"));
        struct stat st {};
        QVERIFY(::stat(native.constData(), &st) == 0);
        // st_mode also holds the file type, and the mask 07777 leaves the permission bits with
        // setuid, setgid and sticky.
        QCOMPARE(int(st.st_mode & 07777), 0750);
        if (root) {
            QCOMPARE(int(st.st_uid), 65534);
            QCOMPARE(int(st.st_gid), 65534);
        }
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"script.sh"});
    }

    // However open the old file is, nobody but us may read what is written
    // beside it while the save runs (the new text, or the copy of the old
    // one); the file gets its own mode once it is complete.
    void whatIsWrittenBesideIsPrivateUntilItIsComplete_data() {
        QTest::addColumn<int>("oldMode"); // -1: no file yet
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("a private file") << 0600 << false;
        QTest::newRow("a file everyone may read") << 0644 << false;
        QTest::newRow("a file its group may write") << 0664 << false;
        QTest::newRow("a new file") << -1 << false;
        QTest::newRow("written in place, beside its safety copy") << 0644 << true;
    }
    void whatIsWrittenBesideIsPrivateUntilItIsComplete() {
        QFETCH(int, oldMode);
        QFETCH(bool, hardLink);
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        // The names that belong in the folder. Whatever else appears there during the save is the
        // file being written beside it.
        const QStringList own =
            hardLink ? QStringList{"letter.txt", "two.txt"} : QStringList{"letter.txt"};
        if (oldMode >= 0) {
            writeFile(path, "old");
            setMode(path, mode_t(oldMode));
        }
        if (hardLink)
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(dir.filePath("two.txt")).constData()) == 0);
        // Fixes the mode expected for a new file: 0666 without 022 is 0644. The mask belongs to
        // the process, so the guard restores it even when a check returns early.
        const mode_t mask = ::umask(022);
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        QStringList seen, open;
        // Called by the save while it runs, and so the one place from which the unfinished file
        // can be seen. The two numbers it gets are not needed.
        const auto look = [&](qint64, qint64) {
            for (const QString &name : filesIn(dir.path())) {
                if (own.contains(name))
                    continue;
                seen.append(name);
                // 077 selects every right of group and others: 0600 gives 0, while 0644 gives 044
                // and is recorded as open.
                if (statOf(dir.filePath(name)).st_mode & 077)
                    open.append(name);
            }
        };
        const QByteArray text(9 << 20, 'n');
        saveFileSafely(path, text, look);
        // Without this the check of the open files would pass on an empty list even if the
        // callback had never seen a file.
        QVERIFY2(!seen.isEmpty(), "nothing was written beside the file");
        QCOMPARE(open, QStringList());
        QCOMPARE(readFile(path), text);
        QCOMPARE(int(statOf(path).st_mode & 07777), oldMode >= 0 ? oldMode : 0644);
        QCOMPARE(filesIn(dir.path()), own);
        QCOMPARE(filesIn(stateFolder()), QStringList()); // no note of it stays
    }

    void saveCreatesANewFile() {
        QTemporaryDir dir;
        QCOMPARE(saveError(dir.filePath("new.txt"), "text"), QString());
        QCOMPARE(readFile(dir.filePath("new.txt")), QByteArray("text"));
    }

    // A device is written to, not replaced by a plain file of that name.
    void saveWritesIntoADevice() {
        QTemporaryDir dir;
        const QString device = dir.filePath("null");
        // Character device 1, 3 is the null device on Linux. It discards what is written, so the
        // test can only check that the node is still a device.
        if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        QCOMPARE(saveError(device, "text"), QString());
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(device).constData(), &st) == 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }

    void saveThroughASymbolicLinkKeepsTheLink() {
        QTemporaryDir dir;
        const QString target = dir.filePath("real.txt");
        const QString link = dir.filePath("link.txt");
        writeFile(target, "old");
        // The relative target is stored as given and resolved from the folder of the link, not
        // from the current folder.
        QVERIFY(QFile::link("real.txt", link));
        QCOMPARE(saveError(link, "new"), QString());
        // Had the save renamed a new file over the link, the link would now be a plain file and
        // real.txt would still say "old".
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(target), QByteArray("new"));
        // A link to a file not yet there creates that file.
        const QString dangling = dir.filePath("dangling.txt");
        QVERIFY(QFile::link("later.txt", dangling));
        QCOMPARE(saveError(dangling, "made"), QString());
        QVERIFY(QFileInfo(dangling).isSymLink());
        QCOMPARE(readFile(dir.filePath("later.txt")), QByteArray("made"));
    }

    void saveKeepsHardLinksTogether() {
        QTemporaryDir dir;
        const QString one = dir.filePath("one.txt");
        const QString two = dir.filePath("two.txt");
        writeFile(one, "old");
        QVERIFY(::link(QFile::encodeName(one).constData(), QFile::encodeName(two).constData()) ==
                0);
        // Renaming a new file over one name would leave the other name with the old text, so a
        // file with several links must be written in place.
        QCOMPARE(saveMethodFor(one), SaveMethod::InPlace);
        QCOMPARE(saveError(one, "new text"), QString());
        QCOMPARE(readFile(two), QByteArray("new text"));
        struct stat a {
        }, b{};
        QVERIFY(::stat(QFile::encodeName(one).constData(), &a) == 0);
        QVERIFY(::stat(QFile::encodeName(two).constData(), &b) == 0);
        // Equal text could also come from two separate files; the same inode number shows that the
        // names are still one file.
        QCOMPARE(a.st_ino, b.st_ino);
        // No file of this name was made, so this also covers the choice for a new file.
        QCOMPARE(saveMethodFor(dir.filePath("alone.txt")), SaveMethod::Replace);
    }

    void fileOfAnotherOwnerIsWrittenInPlace_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("copyIn"); // where the safety copy went
        // The folder belongs to root, so its mode decides whether nobody may create a file there:
        // 0777 allows it and 0755 does not.
        QTest::newRow("folder open to all") << 0777 << "beside";
        QTest::newRow("folder nobody cannot write") << 0755 << "state folder";
    }
    void fileOfAnotherOwnerIsWrittenInPlace() {
        if (inChildProcess()) {
            // The child has its own variables and gets the path of the prepared file from the
            // environment.
            const QString path = qEnvironmentVariable("VORNEMO_TEST_FILE");
            QCOMPARE(saveMethodFor(path), SaveMethod::InPlace);
            QCOMPARE(saveError(path, "written by nobody"), QString());
            return;
        }
        QFETCH(int, folderMode);
        if (geteuid() != 0)
            QSKIP("a file of another owner can only be made as root");
        QTemporaryDir dir, state;
        const QString path = dir.filePath("shared.txt");
        writeFile(path, "old");
        // QTemporaryDir makes folders for their owner only, and the child could not even enter
        // them. The state folder is opened fully because the child must create a folder inside it.
        setMode(dir.path(), mode_t(folderMode));
        setMode(state.path(), 0777);
        // Root stays the owner, but nobody may write: the save can change the text, yet a
        // replacement made by the child would belong to nobody.
        setMode(path, 0666);
        const struct stat before = statOf(path);
        runInChild(
            {.unprivileged = true,
             .environment = {{"VORNEMO_TEST_FILE", path}, {"XDG_STATE_HOME", state.path()}}});
        const struct stat after = statOf(path);
        QCOMPARE(readFile(path), QByteArray("written by nobody"));
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(int(after.st_uid), 0);
        QCOMPARE(int(after.st_mode & 07777), 0666);
        // The safety copy is gone; the state folder it needed is private.
        QCOMPARE(filesIn(dir.path()), QStringList{"shared.txt"});
        QCOMPARE(stateFiles(state.path()), QStringList());
        const struct stat folder = statOf(state.filePath("vornemo"));
        QVERIFY(S_ISDIR(folder.st_mode));
        QCOMPARE(int(folder.st_mode & 07777), 0700);
        QCOMPARE(int(folder.st_uid), 65534);
    }

    // A save in place that fails keeps the old text whole: a full disk stops
    // it before the file is touched, a write cut off part way (a file-size
    // limit) puts the old text back from the safety copy. Each time the
    // message says which.
    void inPlaceSaveThatFailsKeepsTheOldText_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("outcome");
        // Three layouts that each call for writing in place, each with two faults, give six rows.
        for (const char *layout : {"hard link", "another owner's file, read-only folder",
                                   "own file, read-only folder"}) {
            QTest::addRow("%s, full disk", layout)
                << layout << "full disk"
                << "No space left on device. The file was not changed.";
            QTest::addRow("%s, write cut off", layout)
                << layout << "file size limit"
                << "File too large. The old text was put back.";
        }
    }
    void inPlaceSaveThatFailsKeepsTheOldText() {
        QFETCH(QString, layout);
        QFETCH(QString, fault);
        QFETCH(QString, outcome);
        // 35 bytes 45000 times is 1575000 bytes, more than both the 1 MiB disk and the 256 KiB
        // limit on file size.
        const QByteArray newText =
            QByteArray("the new text, longer than the old\r\n").repeated(45000);
        if (inChildProcess()) {
            const QString path = qEnvironmentVariable("VORNEMO_TEST_FILE");
            QCOMPARE(saveError(path, newText), QStringLiteral("Failed to Save Stream: ") + outcome);
            return;
        }
        // True for two of the layouts. The hard link one needs no other user, because its second
        // name already forces the save in place.
        const bool nobody = layout.contains("read-only folder");
        if (nobody && geteuid() != 0)
            QSKIP("a folder that the saving user cannot write is made as root");
        // 1 MB holds the old text and its copy but not the new text.
        std::optional<SmallTmpfs> disk;
        QTemporaryDir plain, state;
        QString folder = plain.path();
        if (fault == "full disk") {
            // Mounted only for the full disk rows, so the others need no mount. Mode 0755 on a
            // folder of root is what makes it read-only for the child.
            disk.emplace(1 << 20, 0755);
            if (!disk->mounted())
                QSKIP("a full disk is a small tmpfs, and mounting one needs root");
            folder = disk->path();
        }
        setMode(folder, 0755);
        setMode(state.path(), 0777);
        const QString path = folder + QStringLiteral("/letter.txt");
        // 14 bytes 7000 times is 98000 bytes. That is below the 256 KiB limit, so the safety copy
        // and putting the old text back both succeed while the new text is cut off.
        const QByteArray old = QByteArray("the old text\r\n").repeated(7000);
        writeFile(path, old);
        QStringList names{"letter.txt"};
        if (layout == "hard link") {
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(folder + "/second name.txt").constData()) == 0);
            names << "second name.txt";
        } else if (layout.startsWith("another owner's")) {
            // Root keeps the file and the child may only write to it; in the last layout the child
            // owns the file but still cannot create one beside it.
            setMode(path, 0666);
        } else {
            giveToNobody(path);
        }
        const struct stat before = statOf(path);
        runInChild(
            {.unprivileged = nobody,
             .fileSizeLimit = fault == "file size limit" ? 256 * 1024 : -1,
             .environment = {{"VORNEMO_TEST_FILE", path}, {"XDG_STATE_HOME", state.path()}}});
        QCOMPARE(readFile(path), old);
        const struct stat after = statOf(path);
        QCOMPARE(after.st_ino, before.st_ino);
        // In the hard link rows the count must stay 2: the second name is still attached to the
        // same file.
        QCOMPARE(after.st_nlink, before.st_nlink);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(filesIn(folder), names);
        QCOMPARE(stateFiles(state.path()), QStringList());
    }

    // Extended attributes and POSIX ACLs belong to the file, not to one
    // version of its text.
    void attributesAndAclSurviveASave_data() {
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("replaced") << false;
        QTest::newRow("written in place") << true;
    }
    void attributesAndAclSurviveASave() {
        QFETCH(bool, hardLink);
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        writeFile(path, "old");
        // Length 4 stores "kept" without its terminator, which is also how it is compared later.
        // Flags of 0 create the attribute or replace it.
        if (::setxattr(QFile::encodeName(path).constData(), "user.test", "kept", 4, 0) != 0)
            QSKIP(qPrintable(QStringLiteral("the file system of %1 holds no user attributes (%2)")
                                 .arg(dir.path(), QString::fromLocal8Bit(strerror(errno)))));
        QVERIFY2(setfacl({"-m", "u:nobody:rw", path}), "setfacl (package acl) is needed");
        QVERIFY(aclOf(path).contains("user:nobody:rw-"));
        // The second name forces the save in place, so the same checks cover both ways of saving.
        if (hardLink)
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(dir.filePath("two.txt")).constData()) == 0);
        QCOMPARE(saveError(path, "new"), QString());
        QCOMPARE(readFile(path), QByteArray("new"));
        QCOMPARE(attribute(path, "user.test"), std::optional<QByteArray>("kept"));
        const QByteArray acl = aclOf(path);
        QVERIFY2(acl.contains("user:nobody:rw-"), acl.constData());
    }

    // A folder's default ACL goes to files made in it, but a saved file
    // keeps exactly the ACL it had.
    void saveAddsNoAclFromTheFolder() {
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        writeFile(path, "old");
        // The file was made before the default ACL was set and so has none of it. The new file of
        // a save is made afterwards and would inherit the entry for nobody unless the save takes
        // care of it.
        QVERIFY2(setfacl({"-d", "-m", "u:nobody:rwx", dir.path()}),
                 "setfacl (package acl) is needed");
        const QByteArray before = aclOf(path);
        QVERIFY(!before.contains("nobody"));
        QCOMPARE(saveError(path, "new"), QString());
        QCOMPARE(aclOf(path), before);
    }

    // An attribute the user may not set on a new file (security.* needs
    // root): the file is written in place, so it keeps the attribute.
    void attributeThatCannotBeCopiedIsKeptInPlace() {
        if (inChildProcess()) {
            QCOMPARE(saveError(qEnvironmentVariable("VORNEMO_TEST_FILE"), "new"), QString());
            return;
        }
        if (geteuid() != 0)
            QSKIP("an attribute that its owner cannot set is made as root");
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        writeFile(path, "old");
        // The child owns the file, which has one name, and may create files in the folder. That
        // leaves the attribute as the reason for writing in place.
        setMode(dir.path(), 0777);
        giveToNobody(path);
        if (::setxattr(QFile::encodeName(path).constData(), "security.vornemo", "kept", 4, 0) != 0)
            QSKIP(qPrintable(QStringLiteral("the file system holds no security attributes (%1)")
                                 .arg(QString::fromLocal8Bit(strerror(errno)))));
        const struct stat before = statOf(path);
        runInChild({.unprivileged = true, .environment = {{"VORNEMO_TEST_FILE", path}}});
        QCOMPARE(readFile(path), QByteArray("new"));
        // A replacement would have a new inode number, so this confirms the way of saving and not
        // just its outcome.
        QCOMPARE(statOf(path).st_ino, before.st_ino);
        QCOMPARE(attribute(path, "security.vornemo"), std::optional<QByteArray>("kept"));
        QCOMPARE(filesIn(dir.path()), QStringList{"letter.txt"});
    }

    void saveFailuresLeaveTheOldFile_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason"); // the system's, after the message; empty: saved
        QTest::newRow("read-only file") << "read-only file"
                                        << "Permission denied";
        QTest::newRow("new file in a read-only folder") << "new file, read-only folder"
                                                        << "Permission denied";
        QTest::newRow("missing folder") << "missing folder"
                                        << "No such file or directory";
        // No replacement can be made in this folder, but the file itself can be written, so the
        // save must succeed in place.
        QTest::newRow("writable file in a read-only folder") << "writable file, read-only folder"
                                                             << "";
        QTest::newRow("a folder is never replaced") << "folder"
                                                    << "Is a directory";
    }
    void saveFailuresLeaveTheOldFile() {
        // Root passes over permission bits, so the whole test runs unprivileged in the child,
        // which also creates its own files.
        if (!inChildProcess()) {
            runInChild({.unprivileged = true});
            return;
        }
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        const bool fails = !reason.isEmpty();
        QVERIFY(geteuid() != 0);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        QString path = dir.filePath("letter.txt");
        const QByteArray old = "old text\r\n";
        if (situation == "missing folder") {
            path = dir.filePath("gone/letter.txt");
        } else if (situation == "folder") {
            path = dir.filePath("letters");
            // The folder is empty, so a rename over it is not held back by any contents.
            QVERIFY(QDir(dir.path()).mkdir("letters"));
        } else if (situation != "new file, read-only folder") {
            writeFile(path, old);
        }
        if (situation == "read-only file")
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        // Must come after the file is written, since nothing can be created in a 0555 folder. The
        // right to write returns straight after the save, so that the temporary folder can be
        // removed.
        if (situation.endsWith("read-only folder"))
            QVERIFY(::chmod(folder.constData(), 0555) == 0);
        const QString error = saveError(path, "new text\r\n");
        ::chmod(folder.constData(), 0700);
        if (fails) {
            QCOMPARE(error, QStringLiteral("Cannot create file %1: %2").arg(path, reason));
            // Of the failing rows only the read-only file has old text to compare; the new file
            // and the missing folder leave nothing at the path.
            if (situation == "folder")
                QVERIFY(QFileInfo(path).isDir() && QDir(path).isEmpty());
            else if (QFile::exists(path))
                QCOMPARE(readFile(path), old);
        } else {
            QCOMPARE(error, QString());
            QCOMPARE(readFile(path), QByteArray("new text\r\n"));
        }
        // Never a temporary file left behind.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.size() <= 1, qPrintable(left.join(' ')));
    }

    void writeFailingPartWayKeepsTheOldFile() {
        if (!inChildProcess()) {
            // 64 KiB is enough for the old text of 1400 bytes but stops the 1 MiB save part way.
            runInChild({.fileSizeLimit = 64 * 1024});
            return;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("big.txt");
        const QByteArray old = QByteArray("the old text\r\n").repeated(100);
        writeFile(path, old);
        // Unlike a failed save in place, this message adds nothing about the old text: the write
        // that broke off went to a separate file.
        QCOMPARE(saveError(path, QByteArray(1 << 20, 'x')),
                 QStringLiteral("Failed to Save Stream: File too large"));
        QCOMPARE(readFile(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.txt"});
    }
};

QTEST_GUILESS_MAIN(TestSafeSave)
#include "tst_safesave.moc"
