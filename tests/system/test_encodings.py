"""System tests of the encodings a user sees and chooses: files that iconv
wrote in UTF-16 and UTF-32 with a byte-order mark open as their text and
save back unchanged; the Save As dialog's Line breaks and Encoding boxes
write what they say; File > Reopen with Encoding reads the file again in
the encoding chosen by keys. The text is read through the accessibility
bus, the files byte for byte."""

import filecmp
import re
import subprocess
import time
import unittest

import vornemo_session as vs
from test_shell import SessionCase

SAVE_AS = r"^Save As$"
CONFIRM = r"^Confirm$"
SAVE_QUESTION = "The Text has Changed - Save Yes or No?"
TEXT = "Gr\u00fc\u00dfe, \u20ac 5\nline two \U0001F600\n"


def iconv(text, encoding):
    """text in encoding with its byte-order mark, as iconv writes it."""
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", encoding],
                          input=("\ufeff" + text).encode("utf-8"), capture_output=True,
                          check=True).stdout


class FileSession(vs.VornemoSession):
    """A session started on a file whose bytes are written before the
    program starts."""

    def __init__(self, name, data, **kwargs):
        super().__init__(args=[name], accessible=True, **kwargs)
        self.name, self.data = name, data

    def _start_program(self):
        (self.workdir / self.name).write_bytes(self.data)
        super()._start_program()


class Encodings(SessionCase):
    def open_file(self, name, data, **kwargs):
        s = FileSession(name, data, **kwargs)
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        s.main_window = s.wait_for_window("^%s$" % re.escape(name))
        s.wait_for_editor()
        return s

    def save_as(self, s, name, boxes=(), replace=False):
        """Save As by keys: the name typed, then each (access key, typed
        text) of boxes chooses in a box by its first letters, as a user
        types them into a closed list."""
        s.key("ctrl+s")
        dialog = s.wait_for_window(SAVE_AS)
        s.key("ctrl+a", window=dialog)
        s.x("xdotool", "type", "--clearmodifiers", name)
        for access, typed in boxes:
            s.key(access, window=dialog)
            s.x("xdotool", "type", "--clearmodifiers", typed)
        if boxes:
            s.screenshot(vs.ARTIFACTS / "encodings-save-as.png", window=dialog)
        s.key("Return", window=dialog)
        if replace:
            box = vs._wait_until("the overwrite question", lambda: next(
                (w for w in s.find_windows(SAVE_AS) if w != dialog), None))
            s.key("alt+y", window=box)
        s.wait_for_no_window(SAVE_AS)
        # The caption names the saved file with its folder.
        s.main_window = s.wait_for_window("/%s$" % re.escape(name))

    def test_marked_files_open_as_their_text_and_save_back_unchanged(self):
        for encoding in ("UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"):
            with self.subTest(encoding=encoding):
                data = iconv(TEXT, encoding)
                s = self.open_file("marked.txt", data)
                self.assertEqual(s.editor_text_when(TEXT), TEXT)
                self.save_as(s, "marked.txt", replace=True)
                path = s.workdir / "marked.txt"
                original = s.workdir / "original.txt"
                original.write_bytes(data)
                vs.settled(path.read_bytes, lambda b: b == data)
                self.assertTrue(filecmp.cmp(path, original, shallow=False),
                                subprocess.run(["cmp", path, original], capture_output=True,
                                               text=True).stdout)
                s.stop()

    def test_save_as_with_line_breaks_lf_and_encoding_utf16_le(self):
        s = self.open_file("dos.txt", "one\r\ntwo\r\n".encode("utf-8"))
        self.assertEqual(s.editor_text_when("one\r\ntwo\r\n"), "one\r\ntwo\r\n")
        # Line breaks: "LF" is the first choice that starts with an L.
        self.save_as(s, "unix.txt", boxes=[("alt+l", "LF")])
        unix = s.workdir / "unix.txt"
        saved = vs.settled(unix.read_bytes, lambda b: b == b"one\ntwo\n")
        dump = subprocess.run(["od", "-c", str(unix)], capture_output=True, text=True).stdout
        self.assertNotIn("\\r", dump)
        self.assertEqual(saved, b"one\ntwo\n")
        # The Editor took the line breaks too.
        self.assertEqual(s.editor_text_when("one\ntwo\n"), "one\ntwo\n")
        # Encoding: UTF-16 LE is the first choice that starts so (a blank
        # would open the box's list).
        self.save_as(s, "wide.txt", boxes=[("alt+e", "UTF-16")])
        wide = s.workdir / "wide.txt"
        expected = iconv("one\ntwo\n", "UTF-16LE")
        self.assertEqual(expected[:2], b"\xff\xfe")
        self.assertEqual(vs.settled(wide.read_bytes, lambda b: b == expected), expected)

    def test_reopen_with_encoding_by_keys(self):
        """A UTF-16 LE file without a mark that its NUL bytes do not tell
        (Cyrillic text) opens as its bytes; Reopen with Encoding > UTF-16 LE
        reads its text, after the save question for
        the typed change."""
        text = "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440\n"
        data = text.encode("utf-16-le")
        # Wide enough for the hint.
        s = self.open_file("nomark.txt", data,
                           settings=vs.regedit4(("Position", ['"Width"="1000"'])))
        # The submenu's item, reached by keys (after Open and Reload), tells
        # what it is for.
        s.key("alt+f", "Down", "Down", "Down")
        hint = "Reopen File with another Encoding"
        self.assertIn(hint, vs.settled(s.hint_panel_text, lambda text: hint in text, same=True))
        s.x("xdotool", "key", "Escape", "Escape")
        s.key("ctrl+End")
        s.x("xdotool", "type", "--clearmodifiers", "typed")
        seen = len(s.prompts())
        s.key("alt+f", "e")
        # For people to look at: the submenu as it opened.
        time.sleep(1)
        s.screenshot(vs.ARTIFACTS / "encodings-reopen-menu.png")
        s.key("l")
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual((box["title"], box["text"]), ("Confirm", SAVE_QUESTION))
        s.key("alt+n", window=s.wait_for_window(CONFIRM))
        s.wait_for_no_window(CONFIRM)
        self.assertEqual(s.editor_text_when(text), text)
        # Saved unchanged, the file is as it was: no mark added.
        self.save_as(s, "nomark.txt", replace=True)
        path = s.workdir / "nomark.txt"
        self.assertEqual(vs.settled(path.read_bytes, lambda b: b == data), data)


if __name__ == "__main__":
    unittest.main()
