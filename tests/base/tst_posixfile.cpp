// The POSIX file toolkit: the descriptor's owner, writing every byte through
// signals and short writes, and the exclusive create under a new name.

#include "base/posixfile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
bool isOpenDescriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

std::atomic<int> signalsTaken{0};
void countSignal(int) { ++signalsTaken; }

QByteArray readWhole(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void writeWhole(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A test pattern that shows a lost or repeated block.
QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 4096) & 0xff);
    return bytes;
}
} // namespace

class TestPosixFile : public QObject {
    Q_OBJECT

private slots:
    void descriptorClosesOnceAfterMoves() {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        {
            FileDescriptor last;
            {
                FileDescriptor first(fd);
                FileDescriptor second(std::move(first));
                QCOMPARE(first.get(), -1);
                QCOMPARE(second.get(), fd);
                last = std::move(second);
                last = std::move(last); // a move onto itself keeps it
                QCOMPARE(last.get(), fd);
            }
            // The moved-from owners went without closing it.
            QVERIFY(isOpenDescriptor(fd));
        }
        QVERIFY(!isOpenDescriptor(fd));

        // A descriptor given up by release() stays open; reset() closes the
        // old one when it takes another.
        const int a = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int b = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        {
            FileDescriptor owner(a);
            owner.reset(b);
            QVERIFY(!isOpenDescriptor(a));
            QCOMPARE(owner.release(), b);
        }
        QVERIFY(isOpenDescriptor(b));
        ::close(b);
    }

    // A failed close gives the number up: the next file that gets it is not
    // closed behind its back, and errno stays for the caller's message.
    void failedCloseGivesTheNumberUp() {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        ::close(fd); // closed behind the owner's back
        FileDescriptor checked(fd);
        errno = 0;
        QVERIFY(!checked.close());
        QCOMPARE(errno, EBADF);
        QCOMPARE(checked.get(), -1);
        QVERIFY(checked.close()); // nothing left to close

        const int reused = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QCOMPARE(reused, fd);
        {
            FileDescriptor unchecked(::dup(reused));
            ::close(unchecked.get()); // again behind its back
            errno = ENOSPC;           // what a write before it said
        }
        QCOMPARE(errno, ENOSPC);
        QVERIFY(isOpenDescriptor(reused));
        ::close(reused);
    }

    // Over a pipe that holds one page, every write(2) is short or, once the
    // pipe is full and nothing is read, interrupted by the signals; the
    // reader still gets every byte once, in order.
    void writeAllThroughSignalsAndShortWrites_data() {
        QTest::addColumn<bool>("gathered");
        QTest::newRow("write") << false;
        QTest::newRow("writev, pieces of many sizes") << true;
    }
    void writeAllThroughSignalsAndShortWrites() {
        QFETCH(bool, gathered);
        struct sigaction action {
        }, old{};
        action.sa_handler = countSignal; // no SA_RESTART: blocked writes end with EINTR
        sigemptyset(&action.sa_mask);
        QCOMPARE(::sigaction(SIGUSR1, &action, &old), 0);
        const auto restore = qScopeGuard([&] { ::sigaction(SIGUSR1, &old, nullptr); });
        const auto restorePipe =
            qScopeGuard([old = ::signal(SIGPIPE, SIG_IGN)] { ::signal(SIGPIPE, old); });

        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        FileDescriptor reader(ends[0]);
        const int capacity = ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
        QVERIFY(capacity > 0);

        QByteArray sent = pattern(256 * 1024);
        std::vector<iovec> pieces;
        for (qsizetype at = 0, size = 0; at < sent.size(); at += size, size = (size * 3 + 1) % 9000)
            pieces.push_back({sent.data() + at, size_t(qMin(size, sent.size() - at))});

        std::atomic<bool> written{false};
        // The writer's end closes when it returns: a writer that gave up
        // ends the reading too.
        std::thread writing([&, writer = FileDescriptor(ends[1])] {
            written = gathered ? writeAll(writer.get(), std::span<iovec>(pieces))
                               : writeAll(writer.get(), sent);
        });
        // A failed check ends the writer too: it writes into a pipe nobody reads.
        auto join = qScopeGuard([&] {
            reader.reset();
            writing.join();
        });
        const auto full = [&] {
            int queued = 0;
            return ::ioctl(reader.get(), FIONREAD, &queued) == 0 && queued >= capacity;
        };
        signalsTaken = 0;
        for (int signal = 0; signal < 5; ++signal) {
            QTRY_VERIFY_WITH_TIMEOUT(full(), 5000);
            QTest::qWait(20); // the writer is back in write(2), waiting
            ::pthread_kill(writing.native_handle(), SIGUSR1);
            QTRY_COMPARE_WITH_TIMEOUT(signalsTaken.load(), signal + 1, 5000);
        }
        QByteArray received;
        char block[1000]; // smaller than the pipe: many short writes
        while (received.size() < sent.size()) {
            const ssize_t n = ::read(reader.get(), block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            received.append(block, n);
        }
        // The last bytes can arrive before writeAll has returned.
        join.dismiss();
        reader.reset();
        writing.join();
        QVERIFY(written);
        QCOMPARE(received.size(), sent.size());
        QVERIFY(received == sent);
    }

    void writeAllKeepsTheSystemsReason() {
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        const FileDescriptor writer(ends[1]);
        ::close(ends[0]); // nobody reads: EPIPE
        const auto restore =
            qScopeGuard([old = ::signal(SIGPIPE, SIG_IGN)] { ::signal(SIGPIPE, old); });
        errno = 0;
        QVERIFY(!writeAll(writer.get(), QByteArrayView("lost")));
        QCOMPARE(errno, EPIPE);
        errno = 0;
        QVERIFY(!writeAllAt(writer.get(), "lost", 4, 0));
        QCOMPARE(errno, ESPIPE);
    }

    void writeAllAtLeavesThePosition() {
        QTemporaryDir dir;
        const QString path = dir.filePath("file");
        writeWhole(path, "0123456789");
        const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
        QVERIFY(fd);
        QVERIFY(writeAllAt(fd.get(), "ab", 2, 4));
        QCOMPARE(::lseek(fd.get(), 0, SEEK_CUR), off_t(0));
        QVERIFY(writeAllAt(fd.get(), "xyz", 3, 12)); // past the end: a hole
        QCOMPARE(readWhole(path), QByteArray("0123ab6789\0\0xyz", 15));
    }

    // The names the name source gives, the last one again and again; what
    // createUnique then made (empty: nothing), its errno and how many names
    // it tried.
    void createUniqueTakesOnlyAFreeName_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("made");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("tries");
        QTest::newRow("free at once") << QStringList{"free"} << "free" << 0 << 1;
        QTest::newRow("taken names skipped")
            << QStringList{"taken", "link", "taken", "free"} << "free" << 0 << 4;
        QTest::newRow("every name taken: fails after 100 tries")
            << QStringList{"taken"} << QString() << EEXIST << 100;
        QTest::newRow("a link to nothing counts as taken")
            << QStringList{"link"} << QString() << EEXIST << 100;
        QTest::newRow("another failure ends at once")
            << QStringList{"no folder/x"} << QString() << ENOENT << 1;
    }
    void createUniqueTakesOnlyAFreeName() {
        QFETCH(QStringList, names);
        QFETCH(QString, made);
        QFETCH(int, error);
        QFETCH(int, tries);
        QTemporaryDir dir;
        const QString prefix = dir.filePath("pre-");
        writeWhole(prefix + "taken.x", "kept");
        QCOMPARE(::symlink(QFile::encodeName(dir.filePath("target")).constData(),
                           QFile::encodeName(prefix + "link.x").constData()),
                 0);
        int asked = 0;
        const auto nextName = [&] {
            return names.value(qMin(asked++, int(names.size()) - 1)).toUtf8();
        };
        errno = 0;
        NewFile file = createUnique(QFile::encodeName(prefix), ".x", O_WRONLY, 0640, nextName);
        QCOMPARE(asked, tries);
        QCOMPARE(file.fd.isOpen(), !made.isEmpty());
        if (made.isEmpty()) {
            QCOMPARE(errno, error);
        } else {
            QCOMPARE(QFile::decodeName(file.path), prefix + made + ".x");
            QVERIFY(writeAll(file.fd.get(), QByteArrayView("new")));
            QCOMPARE(readWhole(prefix + made + ".x"), QByteArray("new"));
            struct stat st {};
            QCOMPARE(::fstat(file.fd.get(), &st), 0);
            QCOMPARE(st.st_mode & 0777 & ~0640u, 0u); // never more than asked
        }
        // Nothing under a taken name was opened or written through.
        QCOMPARE(readWhole(prefix + "taken.x"), QByteArray("kept"));
        QVERIFY(!QFile::exists(dir.filePath("target")));
    }

    void createBesideMakesAHiddenNameInTheTargetsFolder() {
        QTemporaryDir dir;
        const QByteArray target = QFile::encodeName(dir.filePath("letter.txt"));
        writeWhole(QFile::decodeName(target), "old");
        const NewFile file = createBeside(target, O_RDWR, 0600);
        QVERIFY(file.fd);
        const QByteArray prefix = QFile::encodeName(dir.filePath(".letter.txt."));
        QVERIFY2(file.path.startsWith(prefix), file.path.constData());
        const QByteArray tag = file.path.mid(prefix.size());
        QCOMPARE(tag.size(), 6);
        QCOMPARE(readWhole(QFile::decodeName(target)), QByteArray("old"));
    }

    void randomNamesAreLettersAndDigits() {
        QSet<QByteArray> seen;
        for (int i = 0; i < 50; ++i) {
            const QByteArray name = randomName();
            QCOMPARE(name.size(), 6);
            for (const char c : name)
                QVERIFY2((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'), name.constData());
            seen.insert(name);
        }
        QCOMPARE(seen.size(), 50);
    }

    void folderOfAPath_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("absolute") << QByteArray("/home/ann/letter.txt") << QByteArray("/home/ann");
        QTest::newRow("in the root") << QByteArray("/letter.txt") << QByteArray("/");
        QTest::newRow("relative") << QByteArray("notes/letter.txt") << QByteArray("notes");
        QTest::newRow("bare name") << QByteArray("letter.txt") << QByteArray(".");
    }
    void folderOfAPath() {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QCOMPARE(folderOf(path), folder);
    }
};

QTEST_GUILESS_MAIN(TestPosixFile)
#include "tst_posixfile.moc"
