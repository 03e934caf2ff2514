// Times the search steps on a generated document of 1,000,000 lines (about
// 50 MB) in the Editor: a Find that misses, in both case modes, and a Find
// Next walk through 10,000 occurrences, each step selecting what it found.
// Run with QT_QPA_PLATFORM=offscreen.

#include "app/richedit.h"
#include "search/editorsearch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

// Fills the editor through raw Scintilla messages, then times search::findInEditor against it. A
// search takes no start position, so the selection is its only cursor: each run first sets it to
// 0, and the walk moves on by selecting what it found. Both walks print the matches reached beside
// the number put into the text, so a skipped or repeated match shows up in the output.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TRichEdit editor;
    editor.resize(800, 600);

    QByteArray text;
    text.reserve(52 * 1000000);
    int occurrences = 0;
    for (int line = 0; line < 1000000; ++line) {
        if (line % 100 == 50) {
            text += "the quick brown fox meets the Needle at line ";
            ++occurrences;
        } else {
            text += "the quick brown fox jumps over the lazy dog, line ";
        }
        text += QByteArray::number(line);
        text += "\r\n";
    }
    QElapsedTimer t;
    t.start();
    // Room for the whole text is made first, so the append need not grow the buffer in steps. The
    // append takes an explicit length and leaves the selection alone.
    editor.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(text.size() + 1));
    editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()),
                         text.constData());
    std::printf("document: %.1f MB, 1000000 lines, loaded in %lld ms\n", text.size() / 1e6,
                static_cast<long long>(t.elapsed()));
    editor.show();
    QApplication::processEvents();

    const struct {
        const char *name;
        QString needle;
        int flags;
    } misses[] = {
        {"miss, case ignored", QStringLiteral("walrus"), 0},
        {"miss, match case", QStringLiteral("walrus"), search::MatchCase},
        {"miss, whole word, case ignored", QStringLiteral("walrus"), search::WholeWord},
        {"miss, non-ASCII, case ignored", QStringLiteral("straße"), 0},
    };
    for (const auto &m : misses) {
        // From position 0 a miss has to scan the whole document. The reset stays outside the
        // measured time.
        search::selectRange(&editor, 0, 0);
        t.restart();
        const search::Match found = search::findInEditor(&editor, m.needle, m.flags);
        std::printf("%-34s %6lld ms%s\n", m.name, static_cast<long long>(t.elapsed()),
                    found.found() ? " (found?!)" : "");
    }

    for (int flags : {0, int(search::MatchCase)}) {
        search::selectRange(&editor, 0, 0);
        int steps = 0;
        t.restart();
        // Ends only when a search finds nothing, so it relies on the search stopping at the end of
        // the document instead of wrapping round.
        for (;;) {
            const search::Match found = search::findInEditor(&editor, QStringLiteral("Needle"), flags);
            if (!found.found())
                break;
            search::selectRange(&editor, found.position, found.length);
            ++steps;
        }
        const qint64 ms = t.elapsed();
        std::printf("walk, %s: %d of %d occurrences, %lld ms (%.1f us per step)\n",
                    flags ? "match case" : "case ignored", steps, occurrences, static_cast<long long>(ms),
                    steps ? ms * 1000.0 / steps : 0.0);
    }
    return 0;
}
