"""System test of spell checking on the real program: the language box on
the tool bar, the check dialog with the dictionary's suggestions, a
correction written into the Editor and the finish box; the keys F7 and
Ctrl+Shift+L with the tool bar hidden and shown."""

import unittest

import vornemo_session as vs
from vornemo_session import VornemoSession

SETTINGS = vs.regedit4(("ToolBar", ['@="1"']))
FINISH = r"^Message$"
# Positions in the main window at its first size (600 x 400), where the tool
# bar wraps after the spell-check button.
LANGUAGE_BOX = (440, 34)
CHECK_BUTTON = (559, 34)


class SpellCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    def click_in_main(self, s, point):
        left, top, _, _ = s.geometry()
        s.click(left + point[0], top + point[1])

    def program_windows(self, s):
        out = s.x("xdotool", "search", "--onlyvisible", "--pid", str(s.proc.pid), check=False)
        return [int(w) for w in out.split()]

    def untitled_windows(self, s):
        return [w for w in self.program_windows(s) if s.title(w).strip() == ""]

    def wait_for_dialog(self, s):
        return vs._wait_until("the spell-check dialog", lambda: (self.untitled_windows(s) or [None])[0])

    def test_check_corrects_a_word_and_ends_with_the_finish_box(self):
        s = VornemoSession(settings=SETTINGS, args=["letter.txt"],
                           files={"letter.txt": "This is a smple letter.\n"})
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        s.main_window = s.wait_for_window(r"^letter\.txt$")
        self.assertIn("smple letter", s.text_when_shown(s.main_window, "smple letter"))
        s.screenshot(vs.ARTIFACTS / "spell_toolbar.png", window=s.main_window)

        # Pick English in the language box, then press the spell-check button.
        before = set(self.program_windows(s))
        self.click_in_main(s, LANGUAGE_BOX)
        popup = vs._wait_until("the language list",
                               lambda: set(self.program_windows(s)) - before)
        s.x("xdotool", "type", "English")
        s.x("xdotool", "key", "Return")
        vs._wait_until("the language list to close",
                       lambda: not popup & set(self.program_windows(s)))
        # The box's small font reads badly by OCR: the English suggestions
        # below show the choice took effect.
        s.screenshot(vs.ARTIFACTS / "spell_language.png", window=s.main_window)
        self.click_in_main(s, CHECK_BUTTON)

        dialog = self.wait_for_dialog(s)
        captions = ("Unknown word", "This is a smple letter.", "Variants", "simple", "Change",
                    "Change All", "Skip", "Skip All", "Add", "Cancel")
        text = s.text_when_shown(dialog, *captions)
        s.screenshot(vs.ARTIFACTS / "spell_dialog.png", window=dialog)
        s.screenshot(vs.ARTIFACTS / "spell_screen.png")
        for caption in captions:
            self.assertIn(caption, text)
        # Centred on the screen.
        left, top, width, height = s.placement(dialog)
        self.assertLessEqual(abs(left + width // 2 - vs.SCREEN_WIDTH // 2), 2)
        self.assertLessEqual(abs(top + height // 2 - vs.SCREEN_HEIGHT // 2), 2)

        # The second suggestion is "simple"; Return presses Change.
        s.key("Down", window=dialog)
        s.key("Return", window=dialog)
        box = s.wait_for_window(FINISH)
        finished = "The Spell Check is now completed"
        shown = s.text_when_shown(box, finished)
        s.screenshot(vs.ARTIFACTS / "spell_finished.png", window=box)
        self.assertIn(finished, shown)
        self.assertFalse(self.untitled_windows(s))
        s.key("Return", window=box)
        s.wait_for_no_window(FINISH)
        fixed = "This is a simple letter."
        self.assertIn(fixed, s.text_when_shown(s.main_window, fixed))

        # Now every word is known: only the finish box.
        self.click_in_main(s, CHECK_BUTTON)
        box = s.wait_for_window(FINISH)
        self.assertFalse(self.untitled_windows(s))
        s.key("Return", window=box)
        s.wait_for_no_window(FINISH)

    def close_dialog(self, s, dialog):
        s.request_close(dialog)
        vs._wait_until("the dialog to close", lambda: dialog not in self.untitled_windows(s))

    def test_keys_reach_the_check_and_the_dictionary_box(self):
        text = "This is a smple letter."
        s = VornemoSession(settings=vs.regedit4(("ToolBar", ['@="0"'])), args=["letter.txt"],
                           files={"letter.txt": text}, accessible=True)
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        s.main_window = s.wait_for_window(r"^letter\.txt$")
        s.wait_for_editor()

        # The tool bar is hidden: F7 still opens the check on the unknown word.
        s.key("F7")
        dialog = self.wait_for_dialog(s)
        shown = s.text_when_shown(dialog, "Unknown word", "smple")
        s.screenshot(vs.ARTIFACTS / "spell_f7_without_toolbar.png")
        self.assertIn("smple", shown)
        self.close_dialog(s, dialog)

        # Ctrl+Shift+L has no box to go to: the focus and the line stay
        # (the Editor's own binding of the key would delete the line).
        s.key("ctrl+shift+l")
        s.x("xdotool", "type", "A ")
        state = s.editor_when(lambda state: state["text"] == "A " + text)
        self.assertEqual((state["text"], state["focused"]), ("A " + text, True))

        # Format > Select Toolbar shows the bar; now the key puts the focus
        # in the dictionary box, where typing picks a dictionary and leaves
        # the text alone.
        s.key("alt+t", "Right", "t")
        s.key("ctrl+shift+l")
        focus = s.focus_when(lambda focus: focus["role"] == "combo box")
        self.assertEqual(focus["role"], "combo box")
        s.x("xdotool", "type", "--delay", "50", "English")
        focus = s.focus_when(lambda focus: focus["name"].startswith("English"))
        self.assertTrue(focus["name"].startswith("English"), focus)
        s.screenshot(vs.ARTIFACTS / "spell_dictionary_key.png", window=s.main_window)
        self.assertEqual(s.editor_text_when("A " + text), "A " + text)

        # F7 works from the box too.
        s.key("F7")
        dialog = self.wait_for_dialog(s)
        shown = s.text_when_shown(dialog, "Unknown word", "smple")
        self.assertIn("smple", shown)
        self.close_dialog(s, dialog)


if __name__ == "__main__":
    unittest.main()
