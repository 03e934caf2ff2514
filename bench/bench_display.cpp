// Applying the display options and toggling word wrap must cost the same for
// an empty and for a large document. Prints the median of several runs.

#include "app/mainform.h"
#include "app/richedit.h"
#include "app/windows.h"
#include "ui_mainform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Sorts the timings and takes the middle one, so with 7 runs index 3 is returned and a single slow
// run has no effect. runs must be at least 1, as the result is read from a non-empty list.
double medianMs(const std::function<void()> &step, int runs = 7) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        // Inside the timed span, so that events the step has posted, such as repaints, count too.
        QApplication::processEvents();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// About 50 MB in 1,000,000 lines of words.
QByteArray largeText() {
    static const char *words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "vornemo", "text", "editor"};
    QByteArray text;
    text.reserve(52'000'000);
    unsigned seed = 1;
    for (int line = 0; line < 1'000'000; ++line) {
        while (true) {
            // The fixed seed and wrapping unsigned arithmetic give the same text on each run.
            seed = seed * 1103515245u + 12345u;
            text += words[(seed >> 16) % 8];
            // Measures the whole text, not the line: at size 44 a space and "vornemo" reach 52,
            // which is 0 modulo 52, so the line runs on.
            if (text.size() % 52 > 44)
                break;
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}
} // namespace

int main(int argc, char *argv[]) {
    // Must precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Declared after app, so the window is destroyed before it.
    std::unique_ptr<TMainForm> main(createWindows(std::nullopt));
    main->show();
    TRichEdit *e = main->editor();

    const double emptyApply = medianMs([&] { main->ApplySettings(); });
    const QByteArray text = largeText();
    e->SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(text.size()));
    e->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    const double largeApply = medianMs([&] { main->ApplySettings(); });
    // Each run flips the wrap, so the median mixes switching on and off.
    const double wrapToggle = medianMs([&] { main->ui()->Umbruch->trigger(); });

    std::printf("ApplySettings, empty document          %8.2f ms\n", emptyApply);
    std::printf("ApplySettings, %5.1f MB document        %8.2f ms  (ratio to empty %.1fx)\n",
                text.size() / 1e6, largeApply, largeApply / std::max(emptyApply, 0.001));
    std::printf("Word wrap toggle, %5.1f MB document     %8.2f ms\n", text.size() / 1e6, wrapToggle);
    return 0;
}
