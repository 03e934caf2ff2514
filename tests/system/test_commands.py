"""Walks the command map through real input: every command of the main
window, by every route the window gives it (main menu through the keyboard,
shortcut with the Editor focused, tool-bar button, Editor context menu), run
on the real program, and the command's visible effect checked: the text (read
back through the clipboard), the clipboard, the caption, a window that opens,
a setting written, the program ending.

One row per command and route. Rows share a program run where they can; a row
that fails or ends the program gets a fresh run for the rows after it.
"""

import os
import pathlib
import signal
import stat
import subprocess
import tempfile
import unittest

import vornemo_session as vs
from vornemo_session import VornemoSession, regedit4

# Wide enough that the tool bar keeps one row.
SETTINGS = regedit4(("Position", ['"Width"="900"', '"Height"="500"']), ("ToolBar", ['@="1"']))
TEXT = "alpha beta"

# Tool-bar buttons: x of the button's middle in the window, at the fixed
# y of the tool bar's one row (see TOOL_Y).
TOOL_X = {
    "NewBtn": 12, "FOpenBtn": 35, "OpenBtn": 58, "SaveBtn": 81, "CutBtn": 104,
    "CutClipboardBtn": 127, "ClipboareBtn": 150, "ToolButton3": 173, "SelectAllBtn": 196,
    "UndoBtn": 219, "ToolButton5": 242, "FindBtn": 265, "ReplaceBtn": 288, "FormatBtn": 311,
    "CheckBtn": 559, "HelpBtn": 617, "ExitBtn": 640,
}
TOOL_Y = 34

# Keys that open a main-menu item: the menu's Alt key, then the item's
# place counted from the top (Down presses) or its access letter.
MENU = {
    "New": ["alt+f", "n"],
    "Open": ["alt+f", "o"],
    "Save As": ["alt+f", "s"],
    "Read Logfile": ["alt+f", "Down", "Down", "Down", "Return"],
    "Print": ["alt+f", "p"],
    "Exit": ["alt+f", "x"],
    "Undo": ["alt+e", "Return"],
    "Cut": ["alt+e", "u"],
    "Copy": ["alt+e", "c"],
    "Paste": ["alt+e", "p"],
    "Delete": ["alt+e", "d"],
    "Select All": ["alt+e", "Up", "Return"],
    "Find": ["alt+s", "f"],
    "Find Next": ["alt+s", "n"],
    "Find and Replace": ["alt+s", "r"],
    "Upper Case": ["alt+t", "u"],
    "Lower Case": ["alt+t", "l"],
    "Disk Format": ["alt+t", "d"],
    "ANSI => OEM": ["alt+t", "v", "a"],
    "OEM => ANSI": ["alt+t", "v", "o"],
    "Font": ["alt+t", "Right", "Return"],
    "Background Colour": ["alt+t", "Right", "Down", "Return"],
    "2 Places": ["alt+t", "Right", "Down", "Down", "Right", "Return"],
    "3 Places": ["alt+t", "Right", "Down", "Down", "Right", "Down", "Return"],
    "4 Places": ["alt+t", "Right", "Down", "Down", "Right", "Down", "Down", "Return"],
    "6 Places": ["alt+t", "Right", "Down", "Down", "Right", "Up", "Up", "Return"],
    "8 Places": ["alt+t", "Right", "Down", "Down", "Right", "Up", "Return"],
    "BackUp": ["alt+t", "Right", "b"],
    "Word Wrap": ["alt+t", "Right", "w"],
    "Select Toolbar": ["alt+t", "Right", "t"],
    "Options": ["alt+t", "Right", "o"],
    "Contents": ["alt+h", "Return"],
    "Key Word Help": ["alt+h", "Down", "Return"],
    "Help on Help": ["alt+h", "Down", "Down", "Return"],
    "About": ["alt+h", "Up", "Return"],
}

# The context menu's items, counted from the top (separators are skipped).
CONTEXT = ["Undo", "Cut", "Copy", "Paste", "Delete", "Select All"]


def fake_program(folder, name, record):
    """An executable that notes in record its arguments and then each line
    of its input (the help viewer takes its commands there) until the input
    ends."""
    path = pathlib.Path(folder) / name
    path.write_text('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n'
                    'while IFS= read -r line; do printf "%%s\\n" "$line" >> "%s"; done\n'
                    % (record, record))
    path.chmod(path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


class Walk:
    """One program run the rows share, restarted when a row leaves it
    unusable."""

    def __init__(self, case):
        self.case = case
        self.session = None
        self.bin = tempfile.TemporaryDirectory(prefix="vornemo-bin-")
        case.addCleanup(self.bin.cleanup)
        self.asked = pathlib.Path(self.bin.name) / "asked"
        # The desktop's opener and Qt's Assistant are replaced by programs
        # that note what they were asked to show.
        for name in ("xdg-open", "assistant-qt6"):
            fake_program(self.bin.name, name, self.asked)

    def fresh(self):
        self.close()
        path = self.bin.name + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        self.session = VornemoSession(settings=SETTINGS, env={"PATH": path})
        self.session.start()
        return self.session

    def current(self):
        s = self.session
        if s is None or s.proc.poll() is not None:
            return self.fresh()
        return s

    def close(self):
        if self.session is not None:
            self.session.stop()
            self.session = None
        # The stand-in help viewers read a pipe that never ends (the real
        # viewer outlives the editor): they go with the session.
        for entry in pathlib.Path("/proc").iterdir():
            try:
                if entry.name.isdigit() and self.bin.name.encode() in (entry / "cmdline").read_bytes():
                    os.kill(int(entry.name), signal.SIGTERM)
            except OSError:
                pass


class CommandMap(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    # -- acting -----------------------------------------------------------------

    def run_route(self, s, route, where):
        if route == "menu":
            s.key(*MENU[where])
        elif route == "shortcut":
            s.key(where)
        elif route == "tool button":
            left, top, _, _ = s.geometry()
            s.click(left + TOOL_X[where], top + TOOL_Y)
        elif route == "context menu":
            left, top, width, height = s.geometry()
            s.click(left + width // 2, top + height // 2, button=3)
            s.x("xdotool", "key", *(["Down"] * (CONTEXT.index(where) + 1)), "Return")
        else:
            raise AssertionError("unknown route " + route)

    @staticmethod
    def set_text(s, text, select_last_word=True):
        """Replaces the Editor's text by typing; the last word is selected."""
        s.key("ctrl+a", "BackSpace")
        s.x("xdotool", "type", "--delay", "20", text)
        if select_last_word:
            s.x("xdotool", "key", "shift+ctrl+Left")

    @staticmethod
    def set_clipboard(s, text):
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text.encode(),
                       env=dict(os.environ, DISPLAY=s.display), check=True, timeout=vs.WAIT)

    def clipboard(self, s, expected):
        return s.clipboard_when(lambda text: text == expected)

    def text(self, s, expected):
        """The Editor's whole text, copied with Ctrl+A and Ctrl+C. The
        clipboard is not touched before: the command may still be reading
        it. Each row starts with a marker there, and no row's expected text
        is what the clipboard held before."""
        s.key("Escape", "ctrl+a", "ctrl+c")
        return s.clipboard_when(lambda text: text == expected)

    def dialog(self, s, title, close="Escape"):
        window = s.wait_for_window(title)
        if close == "request":
            s.request_close(window)
        else:
            s.key(close, window=window)
        s.wait_for_no_window(title)

    def setting(self, s, line):
        return vs.settled(lambda: s.settings_text() or "", lambda text: line in text)

    # -- effects of the commands -----------------------------------------------------

    def check_new(self, s):
        s.key("ctrl+a", "BackSpace")
        self.run_active(s)
        vs._wait_until("the caption", lambda: s.title() == "Untitled - Vornemo")

    def new_document(self, s):
        """A changed text, then New answered No: a new, unchanged document,
        which Open and Exit take without a question."""
        self.set_text(s, "x")
        s.key("ctrl+n")
        s.key("alt+n", window=s.wait_for_window(r"^Confirm$"))
        s.wait_for_no_window(r"^Confirm$")

    def check_dialog(self, title, close="Escape", text=TEXT):
        """The command opens the window titled title and leaves the text as
        it was. Without text the document is a new one, which asks nothing
        before Open."""
        def check(s):
            if text:
                self.set_text(s, text)
            else:
                self.new_document(s)
            self.run_active(s)
            self.dialog(s, title, close)
            if text:
                self.assertEqual(self.text(s, text), text)
        return check

    def check_text(self, before, after, clipboard=None, select_last_word=True, confirm=None):
        """The command turns the text before (its last word selected) into
        after, and leaves clipboard on the clipboard. With confirm, it asks
        that question first, which Return answers Yes."""
        def check(s):
            self.set_clipboard(s, "XYZ")
            self.set_text(s, before, select_last_word)
            seen = len(s.prompts())
            self.run_active(s)
            if confirm:
                box = s.prompt_when(lambda box: box["title"] == "Confirm", after=seen)
                self.assertEqual(box["text"], confirm)
                s.key("Return", window=s.wait_for_window(r"^Confirm$"))
                s.wait_for_no_window(r"^Confirm$")
            if clipboard is not None:
                self.assertEqual(self.clipboard(s, clipboard), clipboard)
            self.assertEqual(self.text(s, after), after)
        return check

    def check_undo(self, s):
        self.set_text(s, TEXT)
        s.x("xdotool", "key", "Delete")
        self.run_active(s)
        self.assertEqual(self.text(s, TEXT), TEXT)

    def check_redo(self, s):
        self.set_text(s, TEXT)
        s.x("xdotool", "key", "Delete", "ctrl+z")
        self.run_active(s)
        self.assertEqual(self.text(s, "alpha "), "alpha ")

    def check_select_all(self, s):
        self.set_text(s, TEXT)
        self.run_active(s)
        s.x("xdotool", "type", "Z")
        self.assertEqual(self.text(s, "Z"), "Z")

    def check_find_next(self, s):
        # A find selects the first "beta"; Find Next goes on to the second,
        # which typing then replaces.
        self.set_text(s, "beta alpha beta", select_last_word=False)
        s.x("xdotool", "key", "ctrl+Home", "ctrl+f")
        find = s.wait_for_window(r"^Find$")
        s.x("xdotool", "type", "beta")
        s.key("alt+o", window=find)
        s.wait_for_no_window(r"^Find$")
        self.run_active(s)
        s.key("Z")
        self.assertEqual(self.text(s, "beta alpha Z"), "beta alpha Z")

    def check_convert(self, question):
        def check(s):
            self.set_text(s, TEXT)
            seen = len(s.prompts())
            self.run_active(s)
            box = s.prompt_when(lambda box: box["title"] == "Confirm", after=seen)
            self.assertEqual(box["text"], question)
            self.assertEqual(box["title"], "Confirm")
            s.key("Escape", window=s.wait_for_window(r"^Confirm$"))
            s.wait_for_no_window(r"^Confirm$")
            self.assertEqual(self.text(s, TEXT), TEXT)
        return check

    def check_setting(self, line, back=None):
        """The command writes the setting at once; with back, a second run
        turns it back (the tool bar must stay for the rows after)."""
        def check(s):
            self.run_active(s)
            self.assertIn(line, self.setting(s, line))
            if back:
                self.run_active(s)
                self.assertIn(back, self.setting(s, back))
        return check

    def check_options(self, s):
        seen = len(s.prompts())
        self.run_active(s)
        box = s.prompt_when(lambda box: box["kind"] == "InputBox", after=seen)
        self.assertEqual(box["title"], "Enter Standard Extensions")
        self.dialog(s, r"^Enter Standard Extensions$")

    def check_help(self, s):
        before = s.walk.asked.read_text() if s.walk.asked.exists() else ""
        self.run_active(s)
        vs._wait_until("the help viewer to start",
                       lambda: s.walk.asked.exists() and s.walk.asked.read_text() != before)

    def check_spell(self, s):
        # An unknown word: the checker's dialog (a window without a title)
        # opens on it.
        self.set_text(s, "xqzt")
        before = set(s.x("xdotool", "search", "--onlyvisible", "--pid", str(s.proc.pid)).split())
        self.run_active(s)

        def dialog():
            out = s.x("xdotool", "search", "--onlyvisible", "--pid", str(s.proc.pid), check=False)
            found = [w for w in out.split() if w not in before and s.title(w).strip() == ""]
            return found[0] if found else None
        window = vs._wait_until("the spell-check dialog", dialog)
        s.request_close(int(window))
        vs._wait_until("the dialog to close", lambda: dialog() is None)
        self.assertEqual(self.text(s, "xqzt"), "xqzt")

    def check_exit(self, s):
        self.new_document(s)
        self.run_active(s)
        self.assertEqual(s.wait_exit(), 0)

    # -- the table ----------------------------------------------------------------------

    def rows(self):
        text = self.check_text
        cut = text(TEXT, "alpha ", clipboard="beta")
        copy = text(TEXT, TEXT, clipboard="beta")
        paste = text(TEXT, "alpha XYZ")
        delete = text(TEXT, "alpha ", clipboard="XYZ")
        find = self.check_dialog(r"^Find$", close="request")
        replace = self.check_dialog(r"^Find & Replace$", close="request")
        save_as = self.check_dialog(r"^Save As$")
        open_ = self.check_dialog(r"^Open$", text="")
        print_ = self.check_dialog(r"^Page Setup$")
        disk = self.check_dialog(r"^Format 3½ Floppy \(A:\)$", close="request")
        ansi = "Convert the text from ANSI to OEM Font?"
        oem = "Convert the text from OEM to ANSI Font?"
        return [
            # command, route, where (keys or button), check
            ("New", "menu", "New", self.check_new),
            ("New", "shortcut", "ctrl+n", self.check_new),
            ("New", "tool button", "NewBtn", self.check_new),
            ("Open", "menu", "Open", open_),
            ("Open", "shortcut", "ctrl+o", open_),
            ("Open", "tool button", "FOpenBtn", open_),
            ("Save As", "menu", "Save As", save_as),
            ("Save As", "shortcut", "ctrl+s", save_as),
            ("Save As", "tool button", "OpenBtn", save_as),
            ("Read Logfile", "menu", "Read Logfile", self.check_help),
            ("Print", "menu", "Print", print_),
            ("Print", "shortcut", "ctrl+p", print_),
            ("Print", "tool button", "SaveBtn", print_),
            ("Undo", "menu", "Undo", self.check_undo),
            ("Undo", "shortcut", "ctrl+z", self.check_undo),
            ("Undo", "tool button", "UndoBtn", self.check_undo),
            ("Undo", "context menu", "Undo", self.check_undo),
            ("Redo", "tool button", "ToolButton5", self.check_redo),
            ("Cut", "menu", "Cut", cut),
            ("Cut", "shortcut", "ctrl+x", cut),
            ("Cut", "tool button", "CutBtn", cut),
            ("Cut", "context menu", "Cut", cut),
            ("Copy", "menu", "Copy", copy),
            ("Copy", "shortcut", "ctrl+c", copy),
            ("Copy", "tool button", "CutClipboardBtn", copy),
            ("Copy", "context menu", "Copy", copy),
            ("Paste", "menu", "Paste", paste),
            ("Paste", "shortcut", "ctrl+v", paste),
            ("Paste", "tool button", "ClipboareBtn", paste),
            ("Paste", "context menu", "Paste", paste),
            ("Delete", "menu", "Delete", delete),
            ("Delete", "shortcut", "ctrl+Delete", delete),
            ("Delete", "tool button", "ToolButton3", delete),
            ("Delete", "context menu", "Delete", delete),
            ("Select All", "menu", "Select All", self.check_select_all),
            ("Select All", "tool button", "SelectAllBtn", self.check_select_all),
            ("Select All", "context menu", "Select All", self.check_select_all),
            ("Find", "menu", "Find", find),
            ("Find", "shortcut", "ctrl+f", find),
            ("Find", "tool button", "FindBtn", find),
            ("Find Next", "menu", "Find Next", self.check_find_next),
            ("Find Next", "shortcut", "F3", self.check_find_next),
            ("Find and Replace", "menu", "Find and Replace", replace),
            ("Find and Replace", "shortcut", "ctrl+r", replace),
            ("Find and Replace", "tool button", "ReplaceBtn", replace),
            ("Upper Case", "menu", "Upper Case", text(TEXT, "alpha BETA", confirm="Change selected Text to Upper Case?")),
            ("Lower Case", "menu", "Lower Case", text("ALPHA BETA", "ALPHA beta", confirm="Change Selected Text To Lower Case?")),
            ("Disk Format", "menu", "Disk Format", disk),
            ("Disk Format", "tool button", "FormatBtn", disk),
            ("ANSI => OEM", "menu", "ANSI => OEM", self.check_convert(ansi)),
            ("OEM => ANSI", "menu", "OEM => ANSI", self.check_convert(oem)),
            ("Font", "menu", "Font", self.check_dialog(r"^Select Font$")),
            ("Background Colour", "menu", "Background Colour", self.check_dialog(r"^Select Color$")),
            ("2 Places", "menu", "2 Places", self.check_setting('[HKEY_CURRENT_USER\\vornemo\\TabWidth]\n@="2"')),
            ("3 Places", "menu", "3 Places", self.check_setting('[HKEY_CURRENT_USER\\vornemo\\TabWidth]\n@="3"')),
            ("4 Places", "menu", "4 Places", self.check_setting('[HKEY_CURRENT_USER\\vornemo\\TabWidth]\n@="4"')),
            ("6 Places", "menu", "6 Places", self.check_setting('[HKEY_CURRENT_USER\\vornemo\\TabWidth]\n@="6"')),
            ("8 Places", "menu", "8 Places", self.check_setting('[HKEY_CURRENT_USER\\vornemo\\TabWidth]\n@="8"')),
            ("BackUp", "menu", "BackUp", self.check_setting('[HKEY_CURRENT_USER\\vornemo\\Backup]\n@="1"')),
            ("Word Wrap", "menu", "Word Wrap", self.check_setting('[HKEY_CURRENT_USER\\vornemo\\WordWrap]\n@="1"')),
            ("Select Toolbar", "menu", "Select Toolbar", self.check_setting('[HKEY_CURRENT_USER\\vornemo\\ToolBar]\n@="0"', back='[HKEY_CURRENT_USER\\vornemo\\ToolBar]\n@="1"')),
            ("Options", "menu", "Options", self.check_options),
            ("Contents", "menu", "Contents", self.check_help),
            ("Key Word Help", "menu", "Key Word Help", self.check_help),
            ("Help on Help", "menu", "Help on Help", self.check_help),
            ("Help", "tool button", "HelpBtn", self.check_help),
            ("About", "menu", "About", self.check_dialog(r"^About$", close="Return")),
            ("Spell Check", "tool button", "CheckBtn", self.check_spell),
            ("Exit", "menu", "Exit", self.check_exit),
            ("Exit", "shortcut", "alt+x", self.check_exit),
            ("Exit", "tool button", "ExitBtn", self.check_exit),
        ]

    def test_every_command_by_every_route(self):
        walk = Walk(self)
        self.addCleanup(walk.close)
        for command, route, where, check in self.rows():
            with self.subTest(command=command, route=route):
                s = walk.current()
                s.walk = walk
                self.set_clipboard(s, "\x01marker")
                self.run_active = lambda s, route=route, where=where: self.run_route(s, route, where)
                ok = False
                try:
                    check(s)
                    ok = True
                finally:
                    if not ok:
                        s.screenshot(vs.ARTIFACTS / ("walk-%s-%s.png" % (command, route)).replace(" ", "_"))
                        walk.close()


if __name__ == "__main__":
    unittest.main()
