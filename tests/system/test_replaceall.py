"""System tests of Replace All and Find Previous on the real window: the
dialog by Ctrl+H and by the menu, typed into and run with Return; plain and
regular-expression replacements read back through the accessibility bus,
taken back with one Undo, saved with their CR LF; a faulty pattern named in
a box with nothing changed; Find Previous by Shift+F3 back to the start of
the text and its not-found box."""

import re
import unittest

import vornemo_session as vs
from test_shell import SessionCase

REPLACE_ALL = r"^Replace All$"
FIND = r"^Find$"
BOX = r"^%s$" % re.escape(vs.APP_TITLE)
TEXT = "the fox\r\nFox and fox\r\nfoxes\r\n"


class ReplaceAllCase(SessionCase):
    def open_text(self, name, text):
        s = self.session(args=[name], files={name: text}, accessible=True, wait_for_main=False)
        s.main_window = s.wait_for_window(r"^%s$" % re.escape(name))
        s.wait_for_editor()
        s.editor_when(lambda state: state["text"] == text)
        return s

    def type_into_field(self, s, text):
        """The focused field emptied, then the text typed."""
        s.x("xdotool", "key", "ctrl+a", "BackSpace")
        if text:
            s.x("xdotool", "type", "--delay", "20", text)

    def fill_dialog(self, s, keys, find, replacement, regex=False):
        """Opens the dialog by keys; both fields typed afresh, the regular
        expression box ticked when asked (it keeps its state between
        openings): Tab goes from the replacement through Match case and
        Whole word to it, and Space ticks it at once (its access key ticks
        it a moment later, after a Return sent with it)."""
        s.key(*keys)
        dialog = s.wait_for_window(REPLACE_ALL)
        self.type_into_field(s, find)
        s.x("xdotool", "key", "Tab")
        self.type_into_field(s, replacement)
        if regex:
            s.x("xdotool", "key", "Tab", "Tab", "Tab", "space")
        return dialog


class ReplaceAll(ReplaceAllCase):
    def test_plain_and_regular_replacements_undo_and_save(self):
        s = self.open_text("fox.txt", TEXT)
        # Ctrl+H, the texts typed, Return: every fox, case ignored, as one step.
        dialog = self.fill_dialog(s, ["ctrl+h"], "fox", "cat")
        s.screenshot(vs.ARTIFACTS / "replace_all_dialog.png", window=dialog)
        s.key("Return", window=dialog)
        s.wait_for_no_window(REPLACE_ALL)
        replaced = "the cat\r\ncat and cat\r\ncates\r\n"
        self.assertEqual(s.editor_text_when(replaced), replaced)
        vs.settled(s.hint_panel_text, lambda text: "4 replacements" in text)
        self.assertIn("4 replacements", s.hint_panel_text())
        # One Undo takes all four back.
        s.key("ctrl+z")
        self.assertEqual(s.editor_text_when(TEXT), TEXT)

        # A regular expression by the menu: groups in the replacement, ^ per
        # line, CR LF kept.
        dialog = self.fill_dialog(s, ["alt+s", "a"], r"^(\w+) (\w+)", "$2-$1", regex=True)
        s.key("Return", window=dialog)
        s.wait_for_no_window(REPLACE_ALL)
        swapped = "fox-the\r\nand-Fox fox\r\nfoxes\r\n"
        self.assertEqual(s.editor_text_when(swapped), swapped)

        # A faulty pattern: named in a box, nothing changes, and the dialog
        # comes back with the pattern to mend; Escape closes it.
        seen = len(s.prompts())
        dialog = self.fill_dialog(s, ["ctrl+h"], "(fox", "x")
        s.key("Return", window=dialog)
        report = s.prompt_when(lambda box: box["kind"] == "ErrorBox", after=seen)
        self.assertEqual(report["text"], "The regular expression \"(fox\" is not valid: "
                         "missing closing parenthesis (at character 5).")
        box = s.wait_for_window(BOX)
        s.screenshot(vs.ARTIFACTS / "replace_all_invalid.png", window=box)
        s.key("Return", window=box)
        s.wait_for_no_window(BOX)
        dialog = s.wait_for_window(REPLACE_ALL)
        s.key("Escape", window=dialog)
        s.wait_for_no_window(REPLACE_ALL)
        self.assertEqual(s.editor_text_when(swapped), swapped)

        # Nothing found: the not-found message in the hint panel, the text as it was.
        dialog = self.fill_dialog(s, ["ctrl+h"], "walrus", "x")
        s.key("Return", window=dialog)
        s.wait_for_no_window(REPLACE_ALL)
        vs.settled(s.hint_panel_text, lambda text: "walrus" in text and "Found" in text)
        self.assertIn('"walrus" Not Found!', s.hint_panel_text())

        # Saved over the file: the bytes of the swapped text, CR LF and all.
        self.save_over_the_file(s)
        vs._wait_until("the saved file", lambda: (s.workdir / "fox.txt").read_bytes()
                       == swapped.encode())
        self.assertEqual((s.workdir / "fox.txt").read_bytes(), swapped.encode())


class FindPrevious(ReplaceAllCase):
    def test_shift_f3_goes_back_to_the_start(self):
        s = self.open_text("fox.txt", TEXT)
        s.key("ctrl+f")
        box = s.wait_for_window(FIND)
        s.x("xdotool", "type", "--delay", "20", "fox")
        s.key("alt+o", window=box)
        s.wait_for_no_window(FIND)
        firsts = [m.start() for m in re.finditer("fox", TEXT, re.I)]
        sel = lambda n: [[firsts[n], firsts[n] + 3]]
        self.assertEqual(s.editor_when(lambda st: st["selections"] == sel(0))["selections"],
                         sel(0))
        s.key("F3")
        s.key("F3")
        self.assertEqual(s.editor_when(lambda st: st["selections"] == sel(2))["selections"],
                         sel(2))
        # Back one, then by the menu back to the first.
        s.key("shift+F3")
        self.assertEqual(s.editor_when(lambda st: st["selections"] == sel(1))["selections"],
                         sel(1))
        s.key("alt+s", "p")
        self.assertEqual(s.editor_when(lambda st: st["selections"] == sel(0))["selections"],
                         sel(0))
        # Nothing before the first: the original's message, the selection stays.
        seen = len(s.prompts())
        s.key("shift+F3")
        report = s.prompt_when(lambda box: box["kind"] == "MessageBox", after=seen)
        self.assertEqual(report["text"], '"fox" Not Found!')
        box = s.wait_for_window(BOX)
        s.key("Return", window=box)
        s.wait_for_no_window(BOX)
        self.assertEqual(s.editor_when(lambda st: st["selections"] == sel(0))["selections"],
                         sel(0))


if __name__ == "__main__":
    unittest.main()
