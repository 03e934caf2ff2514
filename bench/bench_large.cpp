// Large files through the program's own code paths (the main window offscreen,
// its Editor, the search, conversion, save and spelling functions), each
// figure the median of several runs next to a reference timed in the same
// run, their ratio and the goal.
//
//   bench_large DATA_FOLDER            all figures but peak memory
//   bench_large --memory FILE          peak memory of opening FILE (own process)
//   bench_large --journal DATA_FOLDER  the edit journal's figures only
//   bench_large --one-line DATA_FOLDER the 5 MB single line's figures only
//   bench_large --accessibility DATA_FOLDER  keys with a screen reader only
//   bench_large --keys DATA_FOLDER     60 keys at the end of 50 MB, wrap off and on
//   bench_large --reload DATA_FOLDER   File > Reload and the changed-file check only
//   bench_large --search DATA_FOLDER   Find and Highlight All only
//   bench_large --open DATA_FOLDER     opening and the first keys only
//   bench_large --past-2gib FILE       a file past 2 GiB: its true text everywhere
//
// The data folder is written by scripts/bench-data.py.
//
// A step on an open document is timed until its result is painted. Work
// that Scintilla does in idle time (wrapping the lines out of view, in
// slices of about 10 ms between events) runs before each step, untimed.

#include "app/mainform.h"
#include "app/windows.h"
#include "document/codepage.h"
#include "document/filewatch.h"
#include "document/safesave.h"
#include "document/textformat.h"
#include "search/editorsearch.h"
#include "tools/spell/spellchecker.h"
#include "ui_mainform.h"
#include "widgets/editorjournal.h"
#include "widgets/editortext.h"
#include "widgets/richedit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
int g_runs = 5;

double medianMs(const std::function<void()> &step, int runs = g_runs,
                const std::function<void()> &between = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (between)
            between();
        QElapsedTimer t;
        t.start();
        step();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double shellMs(const QString &command, int runs = g_runs) {
    const QByteArray c = command.toLocal8Bit();
    return medianMs(
        [&] {
            if (std::system(c.constData()) == -1)
                std::fprintf(stderr, "cannot run %s\n", c.constData());
        },
        runs);
}

QString quoted(const QString &path) { return QLatin1Char('\'') + path + QLatin1Char('\''); }

void line(const char *what, double ms, const char *refName, double refMs, const char *goal) {
    std::printf("%-44s %9.1f ms | %-22s %8.1f ms | ratio %7.2fx | goal %s\n", what, ms, refName,
                refMs, ms / std::max(refMs, 0.001), goal);
}

// The same for figures of a fraction of a millisecond.
void fineLine(const char *what, double ms, const char *refName, double refMs, const char *goal) {
    std::printf("%-44s %9.3f ms | %-22s %8.3f ms | ratio %7.2fx | goal %s\n", what, ms, refName,
                refMs, ms / std::max(refMs, 0.001), goal);
}

// One key typed into the Editor, until painted.
void typeKey(TRichEdit *e) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(e, &press);
    QApplication::sendEvent(e, &release);
    e->viewport()->repaint();
}

// Until the text is in the Editor and its first screen painted.
void openAndPaint(TMainForm *main, const QString &path) {
    main->LoadDocument(path);
    QApplication::processEvents();
    main->editor()->viewport()->repaint();
}

// Idle work of the Editor goes on between timed steps.
void settle() { QApplication::processEvents(); }

// Starts program on file in a home of its own and waits (at most waitMs
// between outputs) for its start-up trace's note of the first paint.
bool startUntilFirstPaint(QProcess &process, const QString &program, const QString &file,
                          const QString &folder, int waitMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vornemo.startup.info=true"));
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {file});
    QByteArray seen;
    while (!seen.contains("first painted") && process.waitForReadyRead(waitMs))
        seen += process.readAllStandardError();
    return seen.contains("first painted");
}

// From starting program with the small file to its note of the first paint
// with the document (the start-up trace) on standard error.
double startupMs(const QString &program, const QString &file, const QString &folder) {
    return medianMs([&] {
        QProcess process;
        const bool painted = startUntilFirstPaint(process, program, file, folder, 10000);
        if (!painted)
            std::fprintf(stderr, "%s did not report its first paint\n", qPrintable(program));
        process.kill();
        process.waitForFinished();
    });
}

// CPU time of the whole program from its start with file until it is idle:
// its first paint with the document noted and then no CPU used for 0.5 s
// (at most 20 s after the first paint).
double cpuUntilIdleMs(const QString &program, const QString &file, const QString &folder) {
    std::vector<double> times;
    for (int run = 0; run < std::min(g_runs, 3); ++run) {
        QProcess process;
        startUntilFirstPaint(process, program, file, folder, 60000);
        const QString stat = QStringLiteral("/proc/%1/stat").arg(process.processId());
        const auto cpuTicks = [&stat] {
            QFile f(stat);
            if (!f.open(QIODevice::ReadOnly))
                return -1LL;
            const QList<QByteArray> fields = f.readAll().split(')').last().split(' ');
            // utime and stime, fields 14 and 15 of the line.
            return fields.size() > 13 ? fields[12].toLongLong() + fields[13].toLongLong() : -1LL;
        };
        // A program that never comes to rest is cut off after 20 s.
        QElapsedTimer waited;
        waited.start();
        long long before = -2, now = cpuTicks();
        while (now != before && now >= 0 && waited.elapsed() < 20000) {
            before = now;
            process.waitForFinished(500);
            now = cpuTicks();
        }
        times.push_back(double(before) * 1000.0 / double(sysconf(_SC_CLK_TCK)));
        process.kill();
        process.waitForFinished();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void setWrap(TMainForm *main, bool on) {
    if (main->ui()->Umbruch->isChecked() != on)
        main->ui()->Umbruch->trigger();
    QApplication::processEvents();
}

long peakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// File > Reload of the 50 MB document with the caret in its middle, until
// painted, against opening the same file; and the check when the program
// becomes active again after the file was touched (same bytes, new time):
// its content is read and hashed, against reading it with cat.
void reloadFigures(TMainForm *main, const QString &text50) {
    TRichEdit *e = main->editor();
    setWrap(main, false);
    const double open = medianMs([&] { openAndPaint(main, text50); }, g_runs, settle);
    const double reload = medianMs(
        [&] {
            main->ui()->FileReloadItem->trigger();
            QApplication::processEvents();
            e->viewport()->repaint();
        },
        g_runs,
        [&] {
            settle();
            e->setCursorPosition(500000, 3);
        });
    int caretLine = 0, index = 0;
    e->getCursorPosition(&caretLine, &index);
    if (caretLine != 500000 || index != 3)
        std::printf("the reload lost the caret line?!\n");
    line("Reload 50 MB UTF-8, caret mid-file", reload, "open, wrap off", open, "about 1x");
    if (!main->openingDone())
        std::printf("the window was never activated: no check runs?!\n");
    const QByteArray native = QFile::encodeName(text50);
    qint64 second = 1000000000;
    const double cat = shellMs(QStringLiteral("cat %1 > /dev/null").arg(quoted(text50)));
    const double check = medianMs([&] { main->ApplicationActivate(); }, g_runs,
                                  [&] {
                                      const timespec times[2] = {{++second, 0}, {second, 0}};
                                      ::utimensat(AT_FDCWD, native.constData(), times, 0);
                                  });
    line("Activation after a touch of 50 MB: hash", check, "cat", cat, "<= 2x");
}

// Twenty keys typed at the end of the 50 MB document at a typist's pace, a
// third of a second apart, with the journal on: its sync to the disk, due
// two seconds after the last key and at least every five seconds while keys
// come, runs among them. Each key is timed until painted.
void keysWhileTheJournalSyncs(TMainForm *main, const QString &text50) {
    TRichEdit *e = main->editor();
    setWrap(main, false);
    openAndPaint(main, text50);
    settle();
    e->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    const EditJournal &journal = dynamic_cast<EditorJournal &>(*e->changeListener()).journal;
    const quint64 syncsBefore = journal.syncs();
    std::vector<double> keys;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        typeKey(e);
        keys.push_back(double(t.nsecsElapsed()) / 1e6);
        QEventLoop pause;
        QTimer::singleShot(350, &pause, &QEventLoop::quit);
        pause.exec();
    }
    if (!e->textBytes().endsWith(QByteArray(20, 'a')))
        std::printf("keys did not reach the end of the text?!\n");
    if (journal.syncs() == syncsBefore)
        std::printf("the journal was never synced while the keys came?!\n");
    line("Worst of 20 keys, end of 50 MB, syncing", *std::max_element(keys.begin(), keys.end()),
         "16 ms frame", 16.0, "<= 1x");
}

// Keys typed into the middle of the 50 MB document and a 50 MB paste, with
// the edit journal recording them and with no one listening to the
// Editor's changes, each key timed from its press to its release handled
// (the journal's record is written by then).
void journalFigures(TMainForm *main, const QString &text50) {
    TRichEdit *e = main->editor();
    TRichEdit::ChangeListener *journal = e->changeListener();
    setWrap(main, false);
    openAndPaint(main, text50);
    settle();
    e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                     e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) / 2);
    // Keys with and without the journal by turns, so that whatever else
    // the machine does weighs on both alike.
    const auto keys = [&](int count, bool alternate) {
        std::vector<double> times[2];
        for (int i = 0; i < count; ++i) {
            const bool on = alternate ? i % 2 == 1 : true;
            e->setChangeListener(on ? journal : nullptr);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QElapsedTimer t;
            t.start();
            QApplication::sendEvent(e, &press);
            QApplication::sendEvent(e, &release);
            times[on].push_back(double(t.nsecsElapsed()) / 1e6);
            if (i % 20 == 19)
                settle();
        }
        for (std::vector<double> &kind : times)
            std::sort(kind.begin(), kind.end());
        const auto at = [&](bool on, double share) {
            return times[on].empty() ? 0.0
                                     : times[on][size_t(double(times[on].size() - 1) * share)];
        };
        return std::array<double, 4>{at(false, 0.5), at(true, 0.5), at(false, 0.99),
                                     at(true, 0.99)};
    };
    e->setChangeListener(nullptr);
    e->insert(QStringLiteral("a")); // Scintilla's gap moves to where the keys go
    // The first key starts the journal: a file, its lock and its header.
    const double first = keys(1, false)[1];
    const auto [off, on, offP99, onP99] = keys(2000, true);
    // The keys with the journal on are in it: a record of 18 bytes each.
    qint64 journaled = 0;
    const QDir state(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/vornemo"));
    for (const QFileInfo &file :
         state.entryInfoList({QStringLiteral("edits-*.journal")}, QDir::Files))
        journaled += file.size();
    if (journaled < 1000 * 18)
        std::printf("the journal holds only %lld bytes?!\n", journaled);
    fineLine("Key in 50 MB, journal on (median)", on, "journal off", off, "+ < 0.1 ms");
    fineLine("Key in 50 MB, journal on (99th percentile)", onP99, "journal off", offP99,
             "+ < 0.5 ms");
    fineLine("First key in 50 MB: journal made", first, "journal off", off, "+ < 0.5 ms");

    // Paste 50 MB at the end of the empty document, undone between runs.
    e->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    settle();
    QFile f(text50);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QApplication::clipboard()->setText(QString::fromUtf8(f.readAll()));
    const auto paste = [&](bool on) {
        e->setChangeListener(on ? journal : nullptr);
        return medianMs(
            [&] {
                main->PasteItemClick();
                settle();
            },
            g_runs,
            [&] {
                e->undo();
                settle();
            });
    };
    const double pasteOff = paste(false);
    const double pasteOn = paste(true);
    e->setChangeListener(journal);
    line("Paste 50 MB, journal on", pasteOn, "journal off", pasteOff, "<= 1.5x");
    e->undo();
    settle();
    keysWhileTheJournalSyncs(main, text50);
}

int memory(TMainForm *main, const QString &path) {
    QApplication::processEvents();
    const long empty = peakKb();
    openAndPaint(main, path);
    const long loaded = peakKb();
    const double size = double(QFile(path).size());
    const double ratio = double(loaded - empty) * 1024.0 / size;
    char what[64];
    std::snprintf(what, sizeof what, "Peak memory above empty program, %.0f MB open", size / 1e6);
    std::printf("%-44s %9.1f MB | %-22s %8.1f MB | ratio %7.2fx | goal <= 1.25x file size\n", what,
                (loaded - empty) / 1024.0, "file size", size / 1e6, ratio);
    return 0;
}
} // namespace

// 20 keys at the end of a 20 MB file while an assistive technology listens
// (the Editor then reports each edit and caret move as a character offset)
// against the same keys while none does.
void accessibilityFigures(TMainForm *main, const QString &text20) {
    TRichEdit *e = main->editor();
    const auto keysAtEnd = [&] {
        openAndPaint(main, text20);
        e->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        e->viewport()->repaint();
        settle();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 20; ++i)
            typeKey(e);
        return double(t.nsecsElapsed()) / 1e6;
    };
    const double quiet = keysAtEnd();
    QAccessible::setActive(true);
    // The accessible object is made on the first question, as a screen
    // reader's first look at the window does.
    if (!QAccessible::queryAccessibleInterface(e)->textInterface())
        std::printf("the Editor has no text for screen readers?!\n");
    const double listened = keysAtEnd();
    QAccessible::setActive(false);
    line("20 keys at the end of 20 MB, screen reader", listened, "no screen reader", quiet,
         "<= 2x");
}

// 60 keys at the end of the 50 MB document, wrap off and on, each timed until
// painted: the worst against a frame.
void keysAtEndFigures(TMainForm *main, const QString &text50) {
    TRichEdit *e = main->editor();
    for (bool wrap : {false, true}) {
        setWrap(main, wrap);
        openAndPaint(main, text50);
        // The last line gets letters up to 30 short of the window's width:
        // among the keys is the one that makes it the document's first line
        // to wrap.
        const long advance = long(e->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, 0UL, "x"));
        const long fit = e->viewport()->width() / std::max(1L, advance) - 30;
        e->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, std::max(0L, fit),
                         QByteArray(std::max(0L, fit), 'x').constData());
        e->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        e->viewport()->repaint();
        settle();
        // Keys come 50 ms apart, the event loop running between them; a key
        // can arrive while a slice of idle work runs and wait for its end, so
        // each is timed with the longest slice before it.
        std::vector<double> keys;
        for (int i = 0; i < 60; ++i) {
            double slice = 0;
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 50) {
                QElapsedTimer t;
                t.start();
                QApplication::processEvents(QEventLoop::AllEvents);
                slice = std::max(slice, double(t.nsecsElapsed()) / 1e6);
            }
            QElapsedTimer t;
            t.start();
            typeKey(e);
            keys.push_back(slice + double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(keys.begin(), keys.end());
        char what[64];
        std::snprintf(what, sizeof what, "Worst of 60 keys at the end of 50 MB, %s",
                      wrap ? "wrap on" : "wrap off");
        line(what, keys.back(), "16 ms frame", 16.0, "<= 1x");
        std::snprintf(what, sizeof what, "Median of 60 keys at the end of 50 MB, %s",
                      wrap ? "wrap on" : "wrap off");
        fineLine(what, keys[keys.size() / 2], "16 ms frame", 16.0, "<= 1x");
    }
    setWrap(main, false);
}

// One 5 MB line, and the same bytes in lines for the CPU figure.
void oneLineFigures(TMainForm *main, const QString &dir) {
    TRichEdit *e = main->editor();
    const auto painted = [e] { e->viewport()->repaint(); };
    const QString oneLine = dir + QStringLiteral("/one-line-5mb.txt");
    // One 5 MB line: open, scroll to its end, search. Each is one freeze of
    // the window.
    for (bool wrap : {false, true}) {
        setWrap(main, wrap);
        const char *mode = wrap ? "wrap on" : "wrap off";
        char what[64];
        const double open = medianMs([&] { openAndPaint(main, oneLine); }, std::min(g_runs, 3));
        std::snprintf(what, sizeof what, "5 MB single line, %s: open", mode);
        line(what, open, "0.5 s", 500.0, "<= 1x");
        const double end = medianMs(
            [&] {
                e->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
                painted();
            },
            g_runs,
            [&] {
                e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
                painted();
                settle();
            });
        std::snprintf(what, sizeof what, "5 MB single line, %s: to its end", mode);
        line(what, end, "16 ms frame", 16.0, "<= 1x");
        const double find = medianMs(
            [&] {
                search::findInEditor(e, QStringLiteral("walrus"), 0);
                painted();
            },
            g_runs, [&] { search::selectRange(e, 0, 0); });
        std::snprintf(what, sizeof what, "5 MB single line, %s: find", mode);
        line(what, find, "0.5 s", 500.0, "<= 1x");
        // A key in the middle of the line, from its press to the line
        // painted again.
        const long middle = long(e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) / 2);
        e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, middle);
        painted();
        settle();
        const double key = medianMs([&] { typeKey(e); }, g_runs, settle);
        std::snprintf(what, sizeof what, "5 MB single line, %s: key inside", mode);
        line(what, key, "16 ms frame", 16.0, "<= 1x");
    }
    setWrap(main, false);
    {
        QTemporaryDir home;
        const double inLines =
            cpuUntilIdleMs(QStringLiteral(VORNEMO_PROGRAM),
                           dir + QStringLiteral("/one-line-5mb-in-lines.txt"), home.path());
        const double single = cpuUntilIdleMs(QStringLiteral(VORNEMO_PROGRAM), oneLine, home.path());
        line("5 MB single line: CPU from start to idle", single, "same bytes in lines", inLines,
             "<= 2x");
    }
}

// Find and Highlight All on the 50 MB document.
void searchFigures(TMainForm *main, const QString &text50) {
    TRichEdit *e = main->editor();
    // Find that misses, on the 50 MB document.
    openAndPaint(main, text50);
    const struct {
        const char *name;
        int flags;
        const char *grep;
        const char *grepName;
    } misses[] = {
        {"Find miss, case ignored", 0, "grep -c -F -i walrus", "grep -c -F -i"},
        {"Find miss, match case", search::MatchCase, "grep -c -F walrus", "grep -c -F"},
        {"Find miss, whole word, case ignored", search::WholeWord, "grep -c -F -i walrus",
         "grep -c -F -i"},
        {"Find miss, whole word, match case", search::WholeWord | search::MatchCase,
         "grep -c -F walrus", "grep -c -F"},
    };
    for (const auto &m : misses) {
        const double ref =
            shellMs(QStringLiteral("%1 %2 > /dev/null").arg(QLatin1String(m.grep), quoted(text50)));
        bool found = false;
        const double ms = medianMs([&] {
            search::selectRange(e, 0, 0);
            found = search::findInEditor(e, QStringLiteral("walrus"), m.flags).found() || found;
        });
        line(found ? "Find miss FOUND something?!" : m.name, ms, m.grepName, ref, "<= 5x");
    }
    {
        // Find Next through every occurrence: a step costs its distance.
        search::selectRange(e, 0, 0);
        int steps = 0;
        QElapsedTimer t;
        t.start();
        for (;;) {
            const search::Match found =
                search::findInEditor(e, QStringLiteral("Needle"), search::MatchCase);
            if (!found.found())
                break;
            search::selectRange(e, found.position, found.length);
            ++steps;
        }
        const double perStep = double(t.nsecsElapsed()) / 1e6 / std::max(steps, 1);
        const double wholeMiss = medianMs([&] {
            search::selectRange(e, 0, 0);
            search::findInEditor(e, QStringLiteral("walrus"), search::MatchCase);
        });
        char what[64];
        std::snprintf(what, sizeof what, "Find Next, per step of %d", steps);
        line(what, perStep, "miss over whole text", wholeMiss, "about 1/steps (distance)");
    }

    // Highlight All on the 50 MB document: the count over the whole text
    // and the marks of the first screen, until painted, against the miss
    // above (one pass too) and grep counting the same occurrences.
    {
        const double miss = medianMs([&] {
            search::selectRange(e, 0, 0);
            search::findInEditor(e, QStringLiteral("walrus"), 0);
        });
        const struct {
            const char *name;
            const char *needle;
            int flags;
            const char *grep;
        } highlights[] = {
            {"Highlight All, Needle, match case", "Needle", search::MatchCase, "grep -o -F Needle"},
            {"Highlight All, fox, case ignored", "fox", 0, "grep -o -F -i fox"},
            {"Highlight All, fox, whole words", "fox", search::WholeWord, "grep -o -F -i -w fox"},
        };
        for (const auto &h : highlights) {
            qsizetype count = 0;
            const double ms = medianMs(
                [&] {
                    count = search::highlightAll(e, QString::fromLatin1(h.needle), h.flags);
                    e->viewport()->repaint();
                },
                g_runs, [&] { e->clearFoundMarks(); });
            const QString grep =
                QStringLiteral("%1 %2 | wc -l").arg(QLatin1String(h.grep), quoted(text50));
            QProcess counter;
            counter.start(QStringLiteral("sh"), {QStringLiteral("-c"), grep});
            counter.waitForFinished(-1);
            const qsizetype grepCount = counter.readAllStandardOutput().trimmed().toLongLong();
            const double grepMs = shellMs(grep + QStringLiteral(" > /dev/null"));
            char what[96];
            std::snprintf(what, sizeof what, "%s, 50 MB", h.name);
            line(what, ms, "Find miss", miss, "about 1x");
            std::snprintf(what, sizeof what, "  %lld found%s", qlonglong(count),
                          count == grepCount ? ", as grep -o counts" : ", NOT as grep counts?!");
            line(what, ms, "grep -o | wc -l", grepMs, "<= 1x");
        }
        e->clearFoundMarks();
    }

    // Replace All on the 50 MB document: the new text built in one pass
    // and put in as one step, until painted; Undo between the runs.
    {
        const struct {
            const char *name;
            search::ReplaceAllRequest request;
            const char *sed;
        } replacements[] = {
            {"Replace All, fox, case ignored",
             {QStringLiteral("fox"), QStringLiteral("dog"), 0, false},
             "sed s/fox/dog/Ig"},
            {"Replace All, fox, match case",
             {QStringLiteral("fox"), QStringLiteral("dog"), search::MatchCase, false},
             "sed s/fox/dog/g"},
            {"Replace All, regex ^(\\w+) (\\w+)",
             {QStringLiteral("^(\\w+) (\\w+)"), QStringLiteral("$2 $1"), 0, true},
             "sed -E 's/^(\\w+) (\\w+)/\\2 \\1/'"},
        };
        for (const auto &r : replacements) {
            qsizetype count = 0;
            const double ms = medianMs(
                [&] {
                    count = search::replaceAllInEditor(e, r.request).count;
                    e->viewport()->repaint();
                },
                g_runs,
                [&] {
                    if (count)
                        e->undo();
                    settle();
                });
            e->undo();
            settle();
            const double sedMs = shellMs(
                QStringLiteral("%1 %2 > /dev/null").arg(QLatin1String(r.sed), quoted(text50)));
            char what[96];
            std::snprintf(what, sizeof what, "%s: %lld", r.name, qlonglong(count));
            line(what, ms, r.sed, sedMs, "<= 1000 ms");
        }
    }
}

// The watch on the document's file: the CPU it takes while nothing
// happens, and what a change to another file of its folder costs.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void watchFigures() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.txt"));
    const auto write = [](const QString &name, const QByteArray &bytes) {
        QFile f(name);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    };
    write(path, "text");
    const auto idleCpu = [] {
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        const double before = cpuMs();
        loop.exec();
        return cpuMs() - before;
    };
    const double without = idleCpu();
    FileWatch watch;
    watch.watch(path);
    const double with = idleCpu();
    fineLine("File watch: CPU in 2 s idle, watching", with, "not watching", without,
             "about 1x (no polling)");
    // 1000 writes to another file of the folder, each heard and looked
    // at, against the same writes in a folder nobody watches.
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    QTemporaryDir unwatched;
    const QString alone = unwatched.filePath(QStringLiteral("other.txt"));
    int changes = 0;
    QObject::connect(&watch, &FileWatch::changed, [&changes] { ++changes; });
    const auto writes = [&](const QString &name) {
        const double before = cpuMs();
        for (int i = 0; i < 1000; ++i) {
            write(name, QByteArray::number(i));
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        return (cpuMs() - before) / 1000;
    };
    const double plain = writes(alone);
    const double perChange = writes(other);
    char what[80];
    std::snprintf(what, sizeof what, "  per write beside the file (%d heard)", changes);
    fineLine(what, perChange, "unwatched folder", plain, "small, 0 heard");
}

// A file past 2 GiB, whose last line is unique: open, Ctrl+End, a key
// typed there, Go to Line to its last line, Find of its last line, Highlight
// All, each checked for the true text (too slow for the tests).
void past2GibFigures(TMainForm *main, const QString &path) {
    TRichEdit *e = main->editor();
    setWrap(main, false);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= (qint64(2) << 30)) {
        std::printf("%s is not past 2 GiB?!\n", qPrintable(path));
        return;
    }
    file.seek(file.size() - 4096);
    const QByteArray tail = file.read(4096);
    const QByteArray lastLine = tail.mid(tail.lastIndexOf('\n', tail.size() - 2) + 1).trimmed();
    const double cat = shellMs(QStringLiteral("cat %1 > /dev/null").arg(quoted(path)), 1);
    const double open = medianMs([&] { openAndPaint(main, path); }, 1);
    line("Open past 2 GiB", open, "cat", cat, "true text");
    if (!e->hasLargePositions() || !e->textBytes().endsWith(tail))
        std::printf("the text past 2 GiB is not the file's?!\n");
    const double end = medianMs([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(e, &press);
        e->viewport()->repaint();
    });
    line("Ctrl+End past 2 GiB", end, "16 ms frame", 16.0, "<= 1x");
    const double key = medianMs([&] { typeKey(e); });
    line("Key at the end past 2 GiB", key, "16 ms frame", 16.0, "<= 1x");
    if (!e->textBytes().endsWith(QByteArray(g_runs, 'a')))
        std::printf("the keys past 2 GiB did not land at the end?!\n");
    const qsizetype lines = search::lineCount(e);
    search::goToLine(e, lines - 2);
    const long at = long(e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const QByteArray shown(e->textBytes().sliced(at, lastLine.size()).toByteArray());
    if (shown != lastLine)
        std::printf("Go to Line past 2 GiB shows \"%s\"?!\n", shown.constData());
    e->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0L, 1L);
    const QString needle = QString::fromUtf8(lastLine);
    search::Match found;
    const double find = medianMs([&] { found = search::findInEditor(e, needle, 0); }, 1);
    line("Find the last line past 2 GiB", find, "cat", cat, "<= 5x");
    if (found.position != at)
        std::printf("Find past 2 GiB found %lld, not %ld?!\n", qlonglong(found.position), at);
    const double all = medianMs(
        [&] {
            if (search::highlightAll(e, needle, 0) != 1)
                std::printf("Highlight All past 2 GiB does not count one?!\n");
            e->viewport()->repaint();
        },
        1);
    line("Highlight All past 2 GiB", all, "cat", cat, "<= 5x");
    // Dropped whole: clearing it would keep its 2.5 GB in the undo history.
    e->setTextBytes({});
}

// The 50 MB text as a UTF-16 LE file with its mark (about 100 MB) at path.
DocumentFormat wideFormat() {
    DocumentFormat format;
    format.encoding = TextEncoding::Utf16Le;
    format.byteOrderMark = true;
    return format;
}

QString writeWideCopy(const QString &text50, const QString &path) {
    QFile in(text50);
    in.open(QIODevice::ReadOnly);
    saveFileSafely(path, *encodeText(in.readAll(), wideFormat(), legacyAnsiCodePage()));
    return path;
}

// Opening the 50 MB files (UTF-8 with wrap off and on, windows-1252,
// UTF-16) and the 200 MB one, and the keys typed right after.
double openFigures(TMainForm *main, const QString &dir, const QString &wide50) {
    TRichEdit *e = main->editor();
    const QString text50 = dir + QStringLiteral("/text-50mb.txt");
    const QString text200 = dir + QStringLiteral("/text-200mb.txt");
    const QString legacy50 = dir + QStringLiteral("/legacy-50mb.txt");
    // Open.
    setWrap(main, false);
    const double cat50 = shellMs(QStringLiteral("cat %1 > /dev/null").arg(quoted(text50)));
    const double open50 = medianMs([&] { openAndPaint(main, text50); });
    line("Open 50 MB UTF-8, wrap off", open50, "cat", cat50, "<= 10x");
    setWrap(main, true);
    const double open50Wrap = medianMs([&] { openAndPaint(main, text50); });
    line("Open 50 MB UTF-8, wrap on", open50Wrap, "open, wrap off", open50, "about 1x");
    setWrap(main, false);
    const double catLegacy = shellMs(QStringLiteral("cat %1 > /dev/null").arg(quoted(legacy50)));
    const double openLegacy = medianMs([&] { openAndPaint(main, legacy50); });
    line("Open 50 MB windows-1252", openLegacy, "cat", catLegacy, "<= 20x");
    const double openWide = medianMs([&] { openAndPaint(main, wide50); });
    // Each character converted, as for windows-1252, from twice the bytes.
    line("Open 50 MB text as UTF-16 LE", openWide, "open windows-1252", openLegacy, "<= 1.5x");
    {
        const int runs = std::min(g_runs, 3);
        const double cat200 =
            shellMs(QStringLiteral("cat %1 > /dev/null").arg(quoted(text200)), runs);
        const double open200 = medianMs([&] { openAndPaint(main, text200); }, runs);
        char what[64];
        std::snprintf(what, sizeof what, "Open 200 MB UTF-8 (median of %d)", runs);
        line(what, open200, "cat", cat200, "progress shown, window repaints");
        e->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    }

    // The keys typed right after opening 50 MB: the first and the worst of
    // 20, each timed until painted.
    {
        setWrap(main, false);
        openAndPaint(main, text50);
        settle();
        std::vector<double> keys;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            typeKey(e);
            keys.push_back(double(t.nsecsElapsed()) / 1e6);
            settle();
        }
        if (e->textBytes().first(20) != QByteArray(20, 'a'))
            std::printf("keys did not reach the Editor?!\n");
        line("First key after opening 50 MB", keys.front(), "16 ms frame", 16.0, "<= 1x");
        line("Worst of 20 keys after opening 50 MB", *std::max_element(keys.begin(), keys.end()),
             "16 ms frame", 16.0, "<= 1x");
    }
    return open50;
}

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The list of recent files, which every load adds to.
    qputenv("XDG_DATA_HOME", (config.path() + QStringLiteral("/data")).toLocal8Bit());
    // Journals of unsaved changes go there too.
    qputenv("XDG_STATE_HOME", (config.path() + QStringLiteral("/state")).toLocal8Bit());
    // The log of runs goes to the current folder: a private one.
    const QString startFolder = QDir::currentPath();
    QDir::setCurrent(config.path());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_large DATA_FOLDER | --memory FILE\n");
        return 2;
    }
    if (const char *runs = std::getenv("BENCH_RUNS"))
        g_runs = std::max(1, std::atoi(runs));
    std::unique_ptr<TMainForm> main(createWindows(std::nullopt));
    main->resize(900, 700);
    main->show();
    QApplication::processEvents();
    TRichEdit *e = main->editor();
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--memory") && argc > 2)
        return memory(main.get(),
                      QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[2])));
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--one-line") && argc > 2) {
        oneLineFigures(main.get(),
                       QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[2])));
        return 0;
    }
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--keys") && argc > 2) {
        keysAtEndFigures(main.get(),
                         QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[2])) +
                             QStringLiteral("/text-50mb.txt"));
        return 0;
    }
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--accessibility") && argc > 2) {
        accessibilityFigures(main.get(),
                             QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[2])) +
                                 QStringLiteral("/text-20mb.txt"));
        return 0;
    }
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--reload") && argc > 2) {
        reloadFigures(main.get(),
                      QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[2])) +
                          QStringLiteral("/text-50mb.txt"));
        return 0;
    }
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--search") && argc > 2) {
        searchFigures(main.get(),
                      QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[2])) +
                          QStringLiteral("/text-50mb.txt"));
        return 0;
    }
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--past-2gib") && argc > 2) {
        past2GibFigures(main.get(),
                        QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[2])));
        return 0;
    }
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--open") && argc > 2) {
        const QString dir = QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[2]));
        QTemporaryDir out;
        openFigures(main.get(), dir,
                    writeWideCopy(dir + QStringLiteral("/text-50mb.txt"),
                                  out.path() + QStringLiteral("/text-50mb-utf16le.txt")));
        return 0;
    }
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--watch")) {
        watchFigures();
        return 0;
    }
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--journal") && argc > 2) {
        journalFigures(main.get(),
                       QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[2])) +
                           QStringLiteral("/text-50mb.txt"));
        return 0;
    }

    const QString dir = QDir(startFolder).absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    const QString text50 = dir + QStringLiteral("/text-50mb.txt");
    const QString text10 = dir + QStringLiteral("/text-10mb.txt");
    const QString text200 = dir + QStringLiteral("/text-200mb.txt");
    const QString legacy50 = dir + QStringLiteral("/legacy-50mb.txt");
    const QString english = dir + QStringLiteral("/english-1mb.txt");
    QTemporaryDir out;
    const QString saved = out.path() + QStringLiteral("/saved.txt");
    std::printf("median of %d runs; legacy code page %s\n", g_runs,
                legacyAnsiCodePage().name().constData());

    const QString wide50 =
        writeWideCopy(text50, out.path() + QStringLiteral("/text-50mb-utf16le.txt"));
    const DocumentFormat wideFormat = ::wideFormat();
    const double open50 = openFigures(main.get(), dir, wide50);
    reloadFigures(main.get(), text50);
    journalFigures(main.get(), text50);
    accessibilityFigures(main.get(), dir + QStringLiteral("/text-20mb.txt"));
    keysAtEndFigures(main.get(), text50);

    searchFigures(main.get(), text50);
    watchFigures();

    // Steps on the 50 MB document against the open time, wrap off and on.
    const auto painted = [e] { e->viewport()->repaint(); };
    for (bool wrap : {false, true}) {
        setWrap(main.get(), wrap);
        openAndPaint(main.get(), text50);
        const char *mode = wrap ? "wrap on" : "wrap off";
        char what[64];
        qsizetype at = e->length() / 2;
        const double replace = medianMs(
            [&] {
                search::replaceRange(e, at, 6, QStringLiteral("Walrus"));
                painted();
                at += 4800;
            },
            g_runs, settle);
        std::snprintf(what, sizeof what, "Replace step, 50 MB, %s", mode);
        line(what, replace, "open, wrap off", open50, "< 0.05x");
        const double apply = medianMs(
            [&] {
                main->ApplySettings();
                painted();
            },
            g_runs, settle);
        std::snprintf(what, sizeof what, "ApplySettings, 50 MB, %s", mode);
        line(what, apply, "open, wrap off", open50, "< 0.05x");
        const double toggle = medianMs(
            [&] {
                main->ui()->Umbruch->trigger();
                painted();
            },
            g_runs, settle);
        setWrap(main.get(), wrap);
        std::snprintf(what, sizeof what, "Word wrap toggle, 50 MB, from %s", mode);
        line(what, toggle, "open, wrap off", open50, "< 0.05x");
    }
    setWrap(main.get(), false);

    // Save.
    {
        const double cp = shellMs(QStringLiteral("cp %1 %2").arg(quoted(text50), quoted(saved)));
        openAndPaint(main.get(), text50);
        const double save = medianMs([&] {
            const auto bytes = encodeText(e->textBytes(), DocumentFormat{}, legacyAnsiCodePage());
            saveFileSafely(saved, *bytes);
        });
        line("Save 50 MB UTF-8", save, "cp", cp, "<= 5x");
        const double cpLegacy =
            shellMs(QStringLiteral("cp %1 %2").arg(quoted(legacy50), quoted(saved)));
        openAndPaint(main.get(), legacy50);
        DocumentFormat legacyFormat;
        legacyFormat.encoding = TextEncoding::LegacyAnsi;
        const double saveLegacy = medianMs([&] {
            const auto bytes = encodeText(e->textBytes(), legacyFormat, legacyAnsiCodePage());
            if (!bytes)
                std::printf("legacy text cannot be stored?!\n");
            else
                saveFileSafely(saved, *bytes);
        });
        line("Save 50 MB windows-1252", saveLegacy, "cp", cpLegacy, "<= 5x");
        const double cpWide =
            shellMs(QStringLiteral("cp %1 %2").arg(quoted(wide50), quoted(saved)));
        openAndPaint(main.get(), wide50);
        const double saveWide = medianMs([&] {
            saveFileSafely(saved, *encodeText(e->textBytes(), wideFormat, legacyAnsiCodePage()));
        });
        line("Save 50 MB text as UTF-16 LE", saveWide, "cp", cpWide, "<= 5x");
    }

    // Conversions against the open time.
    {
        const SingleByteCodePage ansi("CP1252");
        const SingleByteCodePage oem("CP437");
        bool changed = true;
        const double convert = medianMs(
            [&] {
                changed =
                    convertEditorCodePage(e, CodePageDirection::OemToAnsi, ansi, oem) && changed;
                painted();
            },
            g_runs,
            [&] {
                openAndPaint(main.get(), legacy50);
                settle();
            });
        line(changed ? "OEM => ANSI, 50 MB windows-1252 text" : "OEM => ANSI changed nothing?!",
             convert, "open, wrap off", open50, "<= 1x");
        openAndPaint(main.get(), text10);
        const double upper = medianMs(
            [&] {
                changeSelectionCase(e, LetterCase::Upper, QStringLiteral("C"));
                painted();
            },
            g_runs,
            [&] {
                e->undo();
                e->selectAll();
                settle();
            });
        line("Upper Case, 10 MB selection", upper, "open, wrap off", open50, "<= 1x");
    }

    // Spell check of 1 MB of known English words; the first check loads the
    // dictionary.
    {
        openAndPaint(main.get(), english);
        TSpellChecker *checker = main->SpellChecker1;
        checker->setDictionary(QStringLiteral("en_US"), QString());
        checker->ShowFinishMessage = false;
        bool questioned = false;
        const double first = medianMs(
            [&] {
                checker->Check(e);
                questioned = questioned || checker->dialog();
            },
            1, [&] { e->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 0L); });
        line(questioned ? "Spell check questioned a word?!" : "Spell check 1 MB English, first",
             first, "open, wrap off", open50, "< 1x");
        const double again =
            medianMs([&] { checker->Check(e); }, g_runs,
                     [&] { e->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 0L); });
        line("Spell check 1 MB English, again", again, "open, wrap off", open50, "< 1x");
    }

    oneLineFigures(main.get(), dir);

    // Start-up with a small file against a minimal QScintilla window.
    {
        QTemporaryDir home;
        const QString small = home.path() + QStringLiteral("/small.txt");
        QFile file(small);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("A small file.\r\nTwo lines.\r\n").repeated(50));
        file.close();
        const double reference = startupMs(QStringLiteral(STARTUP_REFERENCE), small, home.path());
        const double ours = startupMs(QStringLiteral(VORNEMO_PROGRAM), small, home.path());
        line("Start-up with a small file", ours, "QScintilla window", reference, "<= 1.5x");
        // The whole process with 50 MB: start, read, first paint.
        const double cat50 = shellMs(QStringLiteral("cat %1 > /dev/null").arg(quoted(text50)));
        const double large = startupMs(QStringLiteral(VORNEMO_PROGRAM), text50, home.path());
        line("Start-up with 50 MB, to first paint", large, "cat", cat50, "<= 10x");
    }
    return 0;
}
