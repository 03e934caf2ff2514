"""System tests of keyboard and mouse input as a user gives it: the Editor's
context menu, Ctrl chords that are no command, Alt accelerators of disabled
buttons and the hints in the status bar, on the real program under a window
manager."""

import unittest

import vornemo_session as vs
from test_shell import SessionCase

TEXT = "alpha beta"


class InputCase(SessionCase):
    def text(self, s, expected):
        """The Editor's whole text, copied with Ctrl+A and Ctrl+C."""
        s.key("ctrl+a", "ctrl+c")
        return s.clipboard_when(lambda text: text == expected)

    def program_windows(self, s):
        out = s.x("xdotool", "search", "--onlyvisible", "--pid", str(s.proc.pid), check=False)
        return [int(w) for w in out.split()]


class ContextMenu(InputCase):
    def test_opens_by_mouse_and_keyboard_and_runs_its_items(self):
        cases = [
            # how it is opened, item (counted from the top), expected text
            ("right click", 3, "beta"),       # Copy
            ("Menu", 3, "beta"),
            ("shift+F10", 3, "beta"),
            ("right click", 2, "beta"),       # Cut
        ]
        for how, item, clipboard in cases:
            with self.subTest(how=how, item=item):
                s = self.session()
                s.type(TEXT, delay=20)
                s.key("shift+ctrl+Left")
                left, top, width, height = s.geometry()
                before = set(self.program_windows(s))
                if how == "right click":
                    at = (left + width // 2, top + height // 2)
                    s.click(*at, button=3)
                else:
                    s.key(how)
                popup = vs._wait_until("the context menu", lambda: (
                    [w for w in self.program_windows(s) if w not in before] or [None])[0])
                if how == "right click":
                    # Opened at the mouse position.
                    self.assertEqual(s.geometry(popup)[:2], at)
                s.screenshot(vs.ARTIFACTS / "context-menu.png")
                s.x("xdotool", "key", *(["Down"] * item), "Return")
                self.assertEqual(s.clipboard_when(lambda text: text == clipboard), clipboard)
                s.stop()


class CtrlChords(InputCase):
    def test_ctrl_with_a_character_key_types_nothing(self):
        s = self.session(wait_for_main=False, args=["note.txt"], files={"note.txt": "ab"})
        s.main_window = s.wait_for_window(r"^note\.txt$")
        s.key("ctrl+End")
        chords = ["ctrl+1", "ctrl+0", "ctrl+equal", "ctrl+plus", "ctrl+comma", "ctrl+period",
                  "ctrl+semicolon", "ctrl+apostrophe", "ctrl+KP_Add", "ctrl+KP_Subtract",
                  "ctrl+KP_Multiply", "ctrl+KP_Divide", "ctrl+shift+2", "ctrl+numbersign"]
        for chord in chords:
            s.key(chord)
        # Plain typing still types.
        s.type("c", delay=20)
        self.assertEqual(self.text(s, "abc"), "abc")
        s.key("BackSpace")
        # Unchanged again: Exit asks nothing.
        s.key("alt+x")
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(s.prompts(), [])


class DisabledAccelerator(InputCase):
    def test_alt_o_with_ok_disabled_types_nothing(self):
        cases = [
            # opening key, title, keys that fill the fields after Alt+O
            ("ctrl+f", r"^Find$", ["gamma"]),
            ("ctrl+r", r"^Find & Replace$", ["gamma", "Tab", "x"]),
        ]
        for opener, title, fill in cases:
            with self.subTest(dialog=title):
                s = self.session()
                s.type(TEXT, delay=20)
                s.key(opener)
                dialog = s.wait_for_window(title)
                s.key("alt+o", window=dialog)
                for piece in fill:
                    if piece == "Tab":
                        s.x("xdotool", "key", "Tab")
                    else:
                        s.x("xdotool", "type", piece)
                s.key("alt+o", window=dialog)
                # Only the typed text was searched for.
                box = s.prompt_when(lambda box: True)
                self.assertEqual(box["text"], '"gamma" Not Found!')
                s.stop()


class Hints(InputCase):
    @staticmethod
    def hint(s, accept):
        """The hint panel's text by OCR, once two reads agree that accept()
        takes it."""
        return vs.settled(s.hint_panel_text, accept, same=True)

    def test_menus_and_submenus_show_their_hints(self):
        cases = [
            # keys, hint
            (["alt"], "File Operation"),
            (["alt", "Right"], "Edit Text"),
            (["alt", "Right", "Right"], "Search For Text"),
            (["alt", "Right", "Right", "Right"], "Text Tools"),
            (["alt", "Left", "Left"], "Configure Fonts"),
            (["alt", "Left"], "Help Information"),
            (["alt+t", "Down", "Down", "Down"], "Convert Selected Text To ANSI/OEM"),
            # Format has no access letter: Tools, then one menu to the right.
            (["alt+t", "Right", "Down", "Down"], "Set the tab widths"),
            # The Search menu's additions: Find Previous after Find Next,
            # Replace All, Go to Line and Highlight All after Find and Replace.
            (["alt+s", "Down", "Down"], "Search backwards for the last Text"),
            (["alt+s", "Down", "Down", "Down", "Down"], "Replace every Occurrence in the whole Text"),
            (["alt+s", "Down", "Down", "Down", "Down", "Down"], "Go to Line Number"),
            (["alt+s", "Up"], "Highlight all Found Text"),
            # File > Print Preview, the item above Exit.
            (["alt+f", "Up", "Up"], "Preview the Printed Pages"),
        ]
        # Wide enough for the longest hint.
        s = self.session(settings=vs.regedit4(("Position", ['"Width"="1000"'])))
        for keys, hint in cases:
            with self.subTest(keys=keys):
                s.key(*keys)
                shown = self.hint(s, lambda text: hint in text)
                s.x("xdotool", "key", "Escape", "Escape", "Escape")
                self.assertIn(hint, shown)

    def test_dialog_hint_goes_when_the_dialog_closes(self):
        s = self.session()
        s.type(TEXT, delay=20)
        s.key("ctrl+f")
        dialog = s.wait_for_window(r"^Find$")
        left, top, _, _ = s.geometry(dialog)
        # The Close button; its hint shows while the mouse is on it.
        close = (left + 245, top + 60)
        s.mouse_move(*close)
        self.assertIn("Close Dialog", self.hint(s, lambda text: "Close Dialog" in text))
        self.assertFalse(s.hint_panel_is_empty())
        s.x("xdotool", "click", "1")
        s.wait_for_no_window(r"^Find$")
        # The mouse is over the Editor now, which has no hint.
        self.assertTrue(vs.settled(s.hint_panel_is_empty, bool, same=True))


if __name__ == "__main__":
    unittest.main()
