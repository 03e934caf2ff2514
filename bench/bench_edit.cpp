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

namespace {
void load(TRichEdit &editor, const QByteArray &text) {
    editor.setTextBytes(text);
    QApplication::processEvents();
}

long long timed(const std::function<void()> &step) {
    QElapsedTimer t;
    t.start();
    step();
    QApplication::processEvents();
    return t.elapsed();
}
} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TRichEdit editor;
    editor.resize(800, 600);
    editor.show();
    const SingleByteCodePage ansi("CP1252");
    const SingleByteCodePage oem("CP437");

    // "Grüße" as a DOS file read with windows-1252: bytes 81 E1 shown as U+0081 á.
    QByteArray text;
    text.reserve(52 * 1000000);
    for (int line = 0; line < 1000000; ++line) {
        text += "Gr\xC2\x81\xC3\xA1" "e aus K\xC2\x94ln, the quick brown fox, line ";
        text += QByteArray::number(line);
        text += "\r\n";
    }
    load(editor, text);
    std::printf("document: %.1f MB, 1000000 lines\n", text.size() / 1e6);
    bool changed = false;
    std::printf("%-36s %6lld ms\n", "OEM => ANSI, whole text",
                timed([&] { changed = convertEditorCodePage(&editor, CodePageDirection::OemToAnsi, ansi, oem); }));
    std::printf("%-36s %6lld ms\n", "  its Undo", timed([&] { editor.undo(); }));
    std::printf("%-36s %6lld ms%s\n", "OEM => ANSI, nothing to change",
                timed([&] { convertEditorCodePage(&editor, CodePageDirection::OemToAnsi, ansi, ansi); }),
                changed ? "" : " (nothing changed?!)");
    std::printf("%-36s %6lld ms\n", "ANSI => OEM, whole text",
                timed([&] { convertEditorCodePage(&editor, CodePageDirection::AnsiToOem, ansi, oem); }));

    load(editor, text);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 1000L, 1000L + 10000000L);
    std::printf("%-36s %6lld ms\n", "Upper Case, 10 MB selection",
                timed([&] { changeSelectionCase(&editor, LetterCase::Upper, QStringLiteral("C")); }));
    std::printf("%-36s %6lld ms\n", "  its Undo", timed([&] { editor.undo(); }));
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 1000L, 1000L + 10000000L);
    std::printf("%-36s %6lld ms\n", "Lower Case, 10 MB selection",
                timed([&] { changeSelectionCase(&editor, LetterCase::Lower, QStringLiteral("C")); }));
    return 0;
}
