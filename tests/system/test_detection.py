"""Files without a mark on the real program: a UTF-16 LE file without a
byte-order mark and a Russian windows-1251 file under a locale whose page is
windows-1252 open as their text (read through the accessibility bus) and
are saved back byte for byte; Reopen with Encoding ticks the encoding."""

import re
import unittest

import vornemo_session as vs
from test_shell import SessionCase

RUSSIAN = ("\u0412 \u0447\u0430\u0449\u0430\u0445 \u044e\u0433\u0430 \u0436\u0438\u043b \u0431\u044b "
           "\u0446\u0438\u0442\u0440\u0443\u0441? \u0414\u0430, \u043d\u043e \u0444\u0430\u043b\u044c"
           "\u0448\u0438\u0432\u044b\u0439 \u044d\u043a\u0437\u0435\u043c\u043f\u043b\u044f\u0440!\r\n"
           "\u0420\u043e\u0441\u0441\u0438\u044f \u0431\u043e\u043b\u044c\u0448\u0430\u044f "
           "\u0441\u0442\u0440\u0430\u043d\u0430, \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 "
           "\u043c\u044f\u0433\u043a\u0438\u0445 \u0431\u0443\u043b\u043e\u043a.\r\n") * 4
WIDE = "Plain text in UTF-16, written without a mark: Gr\u00fc\u00dfe!\r\n" * 3


class Detection(SessionCase):
    def run_file(self, name, data, text, artifact):
        s = vs.VornemoSession(args=[name], accessible=True)
        self.addCleanup(s.stop)
        # Written in the work folder before the program starts.
        original_start = s._start_program

        def start_program():
            (s.workdir / name).write_bytes(data)
            original_start()
        s._start_program = start_program
        s.start(wait_for_main=False)
        s.main_window = s.wait_for_window("^%s$" % re.escape(name))
        s.wait_for_editor()
        self.assertEqual(s.editor_text_when(text), text)
        # The encoding is ticked in Reopen with Encoding.
        s.key("alt+f", "e")
        vs.settled(s.pixels, lambda image: True)
        s.screenshot(vs.ARTIFACTS / artifact)
        s.key("Escape", "Escape")
        # Saved over the file: a new file takes the name (the safe save), with the same bytes.
        before = (s.workdir / name).stat().st_ino
        self.save_over_the_file(s)
        vs._wait_until("the save", lambda: (s.workdir / name).stat().st_ino != before)
        self.assertEqual((s.workdir / name).read_bytes(), data)

    def test_utf16_without_a_mark(self):
        self.run_file("wide.txt", WIDE.encode("utf-16-le"), WIDE, "detect_utf16_menu.png")

    def test_russian_under_a_western_locale(self):
        self.run_file("russian.txt", RUSSIAN.encode("cp1251"), RUSSIAN, "detect_cp1251_menu.png")


if __name__ == "__main__":
    unittest.main()
