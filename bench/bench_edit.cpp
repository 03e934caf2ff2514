// Times the text conversions in the Editor: OEM => ANSI over a generated
// document of 1,000,000 lines (about 50 MB) with DOS umlauts on every line,
// and Upper Case over a 10 MB selection; each followed by its Undo.
// Run with QT_QPA_PLATFORM=offscreen.

#include "app/richedit.h"
#include "document/codepage.h"
#include "document/editortext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

namespace {
void load(TRichEdit &editor, const QByteArray &text) {
    editor.setTextBytes(text);
    QApplication::processEvents();
}

// The step itself; the Editor's repaint that follows is printed apart.
long long settle = 0;
long long timed(const std::function<void()> &step) {
    QElapsedTimer t;
    t.start();
    step();
    const long long elapsed = t.elapsed();
    t.restart();
    QApplication::processEvents();
    settle = t.elapsed();
    return elapsed;
}
} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    TRichEdit editor;
    editor.resize(800, 600);
    editor.show();
    editor.setWrapMode(argc > 2 ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    const SingleByteCodePage ansi("CP1252");
    const SingleByteCodePage oem("CP437");

    // "Grüße" as a DOS file read with windows-1252: bytes 81 E1 shown as U+0081 á.
    QByteArray text;
    text.reserve(52 * 1000000);
    for (int line = 0; line < lines; ++line) {
        text += "Gr\xC2\x81\xC3\xA1" "e aus K\xC2\x94ln, the quick brown fox, line ";
        text += QByteArray::number(line);
        text += "\r\n";
    }
    load(editor, text);
    std::printf("document: %.1f MB, %d lines\n", text.size() / 1e6, lines);
    bool changed = false;
    auto report = [](const char *name, const std::function<void()> &step) {
        const long long ms = timed(step);
        std::printf("%-36s %6lld ms (repaint %lld ms)\n", name, ms, settle);
    };
    report("OEM => ANSI, whole text",
           [&] { changed = convertEditorCodePage(&editor, CodePageDirection::OemToAnsi, ansi, oem); });
    report("  its Undo", [&] { editor.undo(); });
    report("OEM => ANSI, nothing to change",
           [&] { convertEditorCodePage(&editor, CodePageDirection::OemToAnsi, ansi, ansi); });
    report("ANSI => OEM, whole text",
           [&] { convertEditorCodePage(&editor, CodePageDirection::AnsiToOem, ansi, oem); });
    if (!changed)
        std::printf("OEM => ANSI changed nothing?!\n");

    load(editor, text);
    const long selection = qMin<long>(10000000L, long(text.size()) - 1000);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 1000UL, 1000L + selection);
    report("Upper Case, 10 MB selection", [&] { changeSelectionCase(&editor, LetterCase::Upper, QStringLiteral("C")); });
    report("  its Undo", [&] { editor.undo(); });
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 1000UL, 1000L + selection);
    report("Lower Case, 10 MB selection", [&] { changeSelectionCase(&editor, LetterCase::Lower, QStringLiteral("C")); });
    return 0;
}
