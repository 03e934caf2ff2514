"""Walks the command map through real input: every command of the main
window, by every route the window gives it (main menu through the keyboard,
shortcut with the Editor focused, tool-bar button, Editor context menu), run
on the real program, and the command's visible effect checked: the text, the
caret and the selection (read through the accessibility bus, a witness that
uses none of the program's commands), the clipboard, the caption, the
question asked, a window that opens, a setting written, the program ending.

Each row checks something only its own command does: New asks the save
question about a named file and leaves an empty Untitled text; each help
command sends its own request to the help viewer; Delete removes a selection
where the Editor's own delete-word-right would remove something else; each
Ctrl shortcut of the Edit menu also runs with the keyboard focus in the tool
bar's dictionary box, where only the window's shortcut reaches the Editor;
Find and Replace's question is answered Yes, No and with Escape.

One row per command and route. Rows share a program run where they can; a row
that fails or ends the program gets a fresh run for the rows after it, so a
row needs nothing of the rows before it.
VORNEMO_WALK_ROWS, a regular expression, limits the walk to the rows whose
"command, route" it finds. VORNEMO_WALK_SHARD="k/n" walks shard k of n: the
rows at places k, k + n, k + 2n, ... of the table (counted from 1). CTest runs
the shards side by side (system_commands_1 and on), each with its own program
and X server.
"""

import os
import pathlib
import re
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
# The file a New row starts from, named in the caption.
NAMED = "letter.txt"
NAMED_TEXT = "Dear Sir,"
# The tool bar's dictionary box: a control of the main window that takes
# the keyboard focus and none of the Edit menu's keys.
DICTIONARY_BOX = (440, 34)
# The confirmation box's answers by key.
ANSWER_KEYS = {"Yes": "alt+y", "No": "alt+n", "Escape": "Escape"}
SAVE_QUESTION = "The Text has Changed - Save Yes or No?"
# The middle of Find & Replace's search and replacement fields.
SEARCH_FIELD = (124, 26)
REPLACEMENT_FIELD = (124, 58)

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
    "Reload": ["alt+f", "r"],
    "Save As": ["alt+f", "s"],
    # Counted from the bottom (Exit, Print Preview, Print): the items added
    # after Open do not move it.
    "Read Logfile": ["alt+f", "Up", "Up", "Up", "Up", "Return"],
    # The submenu opens with its first item chosen.
    "Reopen with Encoding > UTF-8": ["alt+f", "e", "8"],
    "Reopen with Encoding > UTF-16 LE": ["alt+f", "e", "l"],
    "Reopen with Encoding > UTF-16 BE": ["alt+f", "e", "b"],
    "Reopen with Encoding > ANSI": ["alt+f", "e", "a"],
    "Reopen with Encoding > OEM": ["alt+f", "e", "o"],
    "Reopen with Encoding > Cyrillic (CP1251)": ["alt+f", "e"] + ["Down"] * 6 + ["Return"],
    "Print": ["alt+f", "p"],
    "Print Preview": ["alt+f", "v"],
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
    "Go to Line": ["alt+s", "g"],
    "Highlight All": ["alt+s", "h"],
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

# The file the Reopen with Encoding rows read again: two bytes that are
# UTF-8 "é" and a character in every other encoding of the submenu.
PAGE = "page.txt"
PAGE_BYTES = b"\xc3\xa9"

# The context menu's items, counted from the top (separators are skipped).
CONTEXT = ["Undo", "Cut", "Copy", "Paste", "Delete", "Select All"]


def manual_namespace():
    """The namespace the manual declares (help/vornemo.qhp): its pages'
    addresses start with it."""
    text = (vs.ROOT / "help" / "vornemo.qhp").read_text(encoding="utf-8")
    return re.search(r"<namespace>([^<]+)</namespace>", text).group(1)


def help_requests():
    """The line each help command sends to Assistant, as its remote control
    reads it."""
    page = "setSource qthelp://%s/doc/%%s" % manual_namespace()
    contents = "show contents;" + (page % "index.html")
    # Help on Help shows Assistant's own guide when Qt's documentation has
    # it, otherwise the manual's page on using help.
    guide = pathlib.Path("/usr/share/qt6/doc/qtassistant.qch")
    if guide.exists():
        major, minor, micro = subprocess.run(
            ["qtpaths6", "--qt-version"], capture_output=True, text=True,
            check=True).stdout.strip().split(".")
        on_help = ("register %s;setSource qthelp://org.qt-project.qtassistant.%s%s%s/qtassistant/"
                   "assistant-quick-guide.html" % (guide, major, minor, micro))
    else:
        on_help = page % "usinghelp.html"
    return {"Contents": contents, "Key Word Help": "show index", "Help on Help": on_help,
            "Help": contents}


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
        # The desktop's opener and Qt's Assistant are replaced by programs
        # that note what they were asked to show, each in a record of its own.
        self.asked = {}
        for name in ("xdg-open", "assistant-qt6"):
            self.asked[name] = pathlib.Path(self.bin.name) / ("asked-" + name)
            fake_program(self.bin.name, name, self.asked[name])

    def fresh(self, named=False):
        """A new program run; with named, on the file NAMED."""
        self.close()
        path = self.bin.name + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        files = {NAMED: NAMED_TEXT} if named else {}
        self.session = VornemoSession(settings=SETTINGS, env={"PATH": path}, accessible=True,
                                      args=[NAMED] if named else [], files=files)
        self.session.start(wait_for_main=not named)
        if named:
            self.session.main_window = self.session.wait_for_window("^%s$" % re.escape(NAMED))
            self.session.wait_for_editor()
        self.session.walk = self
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
        elif route == "shortcut, focus in the dictionary box":
            # The Editor keeps its text and selection while the box has the
            # focus; its own key bindings are out of reach from there.
            left, top, _, _ = s.geometry()
            s.click(left + DICTIONARY_BOX[0], top + DICTIONARY_BOX[1])
            # Its list opens on the click; Escape closes it.
            s.x("xdotool", "key", "Escape")
            away = s.editor_when(lambda state: not state["focused"])
            self.assertFalse(away["focused"], "the dictionary box did not take the focus")
            s.x("xdotool", "key", "--clearmodifiers", where)
        elif route == "tool button":
            left, top, _, _ = s.geometry()
            s.click(left + TOOL_X[where], top + TOOL_Y)
        elif route == "context menu":
            left, top, width, height = s.geometry()
            s.click(left + width // 2, top + height // 2, button=3)
            s.x("xdotool", "key", *(["Down"] * (CONTEXT.index(where) + 1)), "Return")
        else:
            raise AssertionError("unknown route " + route)

    def set_text(self, s, text, select="last word"):
        """Replaces the Editor's text by typing, and selects its last word
        (the caret before it), its first word with the blank after it (the
        caret after them), or nothing (the caret at the end). The witness
        confirms the text and selection before the command runs."""
        left, top, width, height = s.geometry()
        # A click puts the focus in the Editor, wherever the row before left it.
        s.click(left + width // 2, top + height // 2)
        s.key("ctrl+a", "BackSpace")
        s.x("xdotool", "type", "--delay", "20", text)
        if select == "last word":
            s.x("xdotool", "key", "shift+ctrl+Left")
            start = text.rfind(" ") + 1
            want = {"selections": [[start, len(text)]], "caret": start}
        elif select == "first word":
            s.x("xdotool", "key", "ctrl+Home", "shift+ctrl+Right")
            end = text.index(" ") + 1
            want = {"selections": [[0, end]], "caret": end}
        else:
            want = {"selections": [], "caret": len(text)}
        want.update(text=text, focused=True)
        state = s.editor_when(lambda state: state == want)
        self.assertEqual(state, want, "the text to work on")

    def clipboard(self, s, expected):
        return s.clipboard_when(lambda text: text == expected)

    def text(self, s, expected):
        """The Editor's whole text as the accessibility bus reads it, once
        it is expected or the time is up."""
        return s.editor_text_when(expected)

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
        """From a named file with typed text: New asks whether to save, No
        gives an empty Untitled text that takes typed text, and the file
        stays as it was."""
        s = s.walk.fresh(named=True)
        s.key("ctrl+End")
        s.x("xdotool", "type", "--delay", "20", " more")
        self.assertEqual(self.text(s, NAMED_TEXT + " more"), NAMED_TEXT + " more")
        seen = len(s.prompts())
        self.run_active(s)
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual((box["title"], box["text"]), ("Confirm", SAVE_QUESTION))
        s.key("alt+n", window=s.wait_for_window(r"^Confirm$"))
        s.wait_for_no_window(r"^Confirm$")
        self.assertEqual(vs.settled(s.title, lambda t: t == "Untitled - Vornemo"),
                         "Untitled - Vornemo")
        self.assertEqual(self.text(s, ""), "")
        s.type("fresh", delay=20)
        self.assertEqual(self.text(s, "fresh"), "fresh")
        self.assertEqual((s.workdir / NAMED).read_text(encoding="utf-8"), NAMED_TEXT)

    def check_reload(self, s):
        """From a named file with typed text that another program then
        rewrote: Reload asks whether to save, and No shows the file's new
        text under the same name, with the typed text gone."""
        s = s.walk.fresh(named=True)
        s.key("ctrl+End")
        s.x("xdotool", "type", "--delay", "20", " more")
        self.assertEqual(self.text(s, NAMED_TEXT + " more"), NAMED_TEXT + " more")
        (s.workdir / NAMED).write_text("Dear Madam,", encoding="utf-8")
        seen = len(s.prompts())
        self.run_active(s)
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual((box["title"], box["text"]), ("Confirm", SAVE_QUESTION))
        s.key("alt+n", window=s.wait_for_window(r"^Confirm$"))
        s.wait_for_no_window(r"^Confirm$")
        self.assertEqual(self.text(s, "Dear Madam,"), "Dear Madam,")
        self.assertEqual(s.title(), NAMED)
        self.assertEqual(s.prompts()[seen:], [box])

    def new_document(self, s):
        """A changed text, then New answered No: a new, unchanged document,
        which Open and Exit take without a question."""
        self.set_text(s, "x", select=None)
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

    def check_text(self, before, after, clipboard=None, select="last word", confirm=None):
        """The command turns the text before (with the selection select,
        see set_text) into after, and leaves clipboard on the clipboard.
        With confirm, it asks that question first, which Return answers
        Yes."""
        def check(s):
            s.set_clipboard("XYZ")
            self.set_text(s, before, select)
            seen = len(s.prompts())
            self.run_active(s)
            if confirm:
                box = s.prompt_when(lambda box: True, after=seen)
                self.assertEqual((box["title"], box["text"]), ("Confirm", confirm))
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
        whole = s.editor_when(lambda state: state["selections"] == [[0, len(TEXT)]])
        self.assertEqual(whole["selections"], [[0, len(TEXT)]])
        s.x("xdotool", "type", "Z")
        self.assertEqual(self.text(s, "Z"), "Z")

    def check_find_next(self, s):
        # A find selects the first "beta"; Find Next goes on to the second,
        # which typing then replaces.
        self.set_text(s, "beta alpha beta", select=None)
        s.x("xdotool", "key", "ctrl+Home", "ctrl+f")
        find = s.wait_for_window(r"^Find$")
        s.type("beta", window=find)
        s.key("alt+o", window=find)
        s.wait_for_no_window(r"^Find$")
        self.run_active(s)
        s.key("Z")
        self.assertEqual(self.text(s, "beta alpha Z"), "beta alpha Z")

    def check_go_to_line(self, s):
        """On two lines, the caret at the end: the box tells the caret's
        line and the number of lines; line 1 puts the caret at the start,
        where a typed letter goes."""
        self.set_text(s, TEXT, select=None)
        s.x("xdotool", "key", "Return")
        s.x("xdotool", "type", "--delay", "20", "end")
        two_lines = TEXT + "\r\nend"
        self.assertEqual(self.text(s, two_lines), two_lines)
        seen = len(s.prompts())
        self.run_active(s)
        box = s.prompt_when(lambda box: box["kind"] == "InputBox", after=seen)
        self.assertEqual((box["title"], box["text"]),
                         ("Go to Line", "Line number:\nThe caret is on line 2 of 2."))
        window = s.wait_for_window(r"^Go to Line$")
        s.type("1", window=window, delay=20)
        s.key("Return", window=window)
        s.wait_for_no_window(r"^Go to Line$")
        at_start = s.editor_when(lambda state: state["caret"] == 0)
        self.assertEqual(at_start["caret"], 0)
        s.key("Z")
        self.assertEqual(self.text(s, "Z" + two_lines), "Z" + two_lines)

    def check_highlight_all(self, s):
        """After a Find of "a" (case ignored) in "alpha beta": the count in
        a plain message box, and the text as it was."""
        self.set_text(s, TEXT, select=None)
        s.x("xdotool", "key", "ctrl+f")
        find = s.wait_for_window(r"^Find$")
        s.key("ctrl+a", window=find)
        s.type("a", window=find, delay=20)
        s.key("alt+o", window=find)
        s.wait_for_no_window(r"^Find$")
        seen = len(s.prompts())
        self.run_active(s)
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual((box["kind"], box["text"]), ("MessageBox", '3 occurrences of "a"'))
        message = s.wait_for_window(r"^%s$" % re.escape(vs.APP_TITLE))
        s.key("Return", window=message)
        s.wait_for_no_window(r"^%s$" % re.escape(vs.APP_TITLE))
        self.assertEqual(self.text(s, TEXT), TEXT)

    def check_convert(self, question):
        def check(s):
            self.set_text(s, TEXT)
            seen = len(s.prompts())
            self.run_active(s)
            box = s.prompt_when(lambda box: True, after=seen)
            self.assertEqual((box["title"], box["text"]), ("Confirm", question))
            s.key("Escape", window=s.wait_for_window(r"^Confirm$"))
            s.wait_for_no_window(r"^Confirm$")
            self.assertEqual(self.text(s, TEXT), TEXT)
        return check

    def check_reopen(self, expected):
        """PAGE opened through the Open dialog and changed by typing: the
        item asks the save question, and No reads the file again in the
        item's encoding, which gives expected."""
        def check(s):
            self.new_document(s)
            (s.workdir / PAGE).write_bytes(PAGE_BYTES)
            s.key("ctrl+o")
            dialog = s.wait_for_window(r"^Open$")
            s.key("ctrl+a", window=dialog)
            s.x("xdotool", "type", "--delay", "20", PAGE)
            s.key("Return", window=dialog)
            s.wait_for_no_window(r"^Open$")
            self.assertEqual(self.text(s, "\u00e9"), "\u00e9")
            s.key("ctrl+End")
            s.x("xdotool", "type", "--delay", "20", " more")
            self.assertEqual(self.text(s, "\u00e9 more"), "\u00e9 more")
            seen = len(s.prompts())
            self.run_active(s)
            box = s.prompt_when(lambda box: True, after=seen)
            self.assertEqual((box["title"], box["text"]), ("Confirm", SAVE_QUESTION))
            s.key("alt+n", window=s.wait_for_window(r"^Confirm$"))
            s.wait_for_no_window(r"^Confirm$")
            self.assertEqual(self.text(s, expected), expected)
            self.assertTrue(s.title().endswith("/" + PAGE), s.title())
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

    def check_help(self, viewer, request):
        """The command starts viewer (or reuses the one started) and sends
        it request, and nothing reaches the other stand-in. Assistant's
        first line is the command line it was started with."""
        def check(s):
            records = s.walk.asked
            read = lambda name: records[name].read_text() if records[name].exists() else ""
            before = {name: read(name) for name in records}
            self.run_active(s)

            def new_lines():
                return read(viewer)[len(before[viewer]):].splitlines()
            lines = vs.settled(new_lines, lambda lines: request in lines, same=True)
            if viewer == "assistant-qt6" and len(lines) == 2:
                self.assertRegex(lines[0], r"^-collectionFile \S+\.qhc -enableRemoteControl$")
                lines = lines[1:]
            self.assertEqual(lines, [request])
            for other in records:
                if other != viewer:
                    self.assertEqual(read(other), before[other], other)
        return check

    def check_replace(self, answer, after):
        """Find and Replace of "one" by "1" from the start: the question
        about the first occurrence, which is selected while it is asked,
        answered by answer; after is the text then."""
        def check(s):
            self.set_text(s, "one two one", select=None)
            s.key("ctrl+Home")
            seen = len(s.prompts())
            self.run_active(s)
            dialog = s.wait_for_window(r"^Find & Replace$")
            # The fields keep what the last run typed: each is clicked and
            # typed afresh.
            left, top, _, _ = s.geometry(dialog)
            for field, typed in ((SEARCH_FIELD, "one"), (REPLACEMENT_FIELD, "1")):
                s.click(left + field[0], top + field[1])
                s.key("ctrl+a", window=dialog)
                s.type(typed, window=dialog, delay=20)
            s.key("alt+o", window=dialog)
            box = s.prompt_when(lambda box: True, after=seen)
            self.assertEqual((box["title"], box["text"]), ("Confirm", '"one" Found "1" Replace?'))
            asked = s.editor_when(lambda state: state["selections"] == [[0, 3]])
            self.assertEqual(asked["selections"], [[0, 3]])
            s.key(ANSWER_KEYS[answer], window=s.wait_for_window(r"^Confirm$"))
            s.wait_for_no_window(r"^Confirm$")
            self.assertEqual(self.text(s, after), after)
            self.assertEqual(s.prompts()[seen:], [box])
        return check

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

    def check_dictionary_key(self, s):
        """The key puts the focus in the tool bar's dictionary box and
        leaves the text as it was (the Editor's own binding of the key
        deletes the line)."""
        self.set_text(s, TEXT)
        self.run_active(s)
        focus = s.focus_when(lambda focus: focus["role"] == "combo box")
        self.assertEqual(focus["role"], "combo box")
        state = s.editor_when(lambda state: not state["focused"])
        self.assertEqual((state["text"], state["focused"]), (TEXT, False))

    def check_log(self, s):
        """Read Logfile has the desktop's opener show the log of runs, which
        is kept in the working folder."""
        log = "file://%s/Vornemo-log.txt" % s.workdir
        self.check_help("xdg-open", log)(s)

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
        # The first word and its blank selected, the caret after them: the
        # Editor's own Ctrl+Del (delete to the next word) would leave
        # "alpha gamma".
        delete = text("alpha beta gamma", "beta gamma", clipboard="XYZ", select="first word")
        find = self.check_dialog(r"^Find$", close="request")
        answers = {"Yes": "1 two one", "No": "one two one", "Escape": "one two one"}
        replace = {answer: self.check_replace(answer, after) for answer, after in answers.items()}
        away = "shortcut, focus in the dictionary box"
        assistant = {command: self.check_help("assistant-qt6", request)
                     for command, request in help_requests().items()}
        save_as = self.check_dialog(r"^Save As$")
        open_ = self.check_dialog(r"^Open$", text="")
        print_ = self.check_dialog(r"^Page Setup$")
        preview = self.check_dialog(r"^Print Preview$")
        disk = self.check_dialog(r"^Format 3½ Floppy \(A:\)$", close="request")
        ansi = "Convert the text from ANSI to OEM Font?"
        oem = "Convert the text from OEM to ANSI Font?"
        return [
            # command, route, where (keys or button), check
            ("New", "menu", "New", self.check_new),
            ("New", "shortcut", "ctrl+n", self.check_new),
            ("New", "tool button", "NewBtn", self.check_new),
            # Before Open, whose rows leave an Untitled document.
            ("Reload", "menu", "Reload", self.check_reload),
            ("Reload", "shortcut", "ctrl+shift+r", self.check_reload),
            ("Open", "menu", "Open", open_),
            ("Open", "shortcut", "ctrl+o", open_),
            ("Open", "tool button", "FOpenBtn", open_),
            ("Save As", "menu", "Save As", save_as),
            ("Save As", "shortcut", "ctrl+s", save_as),
            ("Save As", "tool button", "OpenBtn", save_as),
            ("Read Logfile", "menu", "Read Logfile", self.check_log),
            ("Reopen with Encoding > UTF-8", "menu", "Reopen with Encoding > UTF-8", self.check_reopen("\u00e9")),
            ("Reopen with Encoding > UTF-16 LE", "menu", "Reopen with Encoding > UTF-16 LE", self.check_reopen("\ua9c3")),
            ("Reopen with Encoding > UTF-16 BE", "menu", "Reopen with Encoding > UTF-16 BE", self.check_reopen("\uc3a9")),
            ("Reopen with Encoding > ANSI", "menu", "Reopen with Encoding > ANSI", self.check_reopen("\u00c3\u00a9")),
            ("Reopen with Encoding > OEM", "menu", "Reopen with Encoding > OEM", self.check_reopen("\u251c\u2310")),
            ("Reopen with Encoding > Cyrillic (CP1251)", "menu", "Reopen with Encoding > Cyrillic (CP1251)", self.check_reopen("\u0413\u00a9")),
            ("Print", "menu", "Print", print_),
            ("Print", "shortcut", "ctrl+p", print_),
            ("Print", "tool button", "SaveBtn", print_),
            ("Print Preview", "menu", "Print Preview", preview),
            ("Undo", "menu", "Undo", self.check_undo),
            ("Undo", "shortcut", "ctrl+z", self.check_undo),
            ("Undo", away, "ctrl+z", self.check_undo),
            ("Undo", "tool button", "UndoBtn", self.check_undo),
            ("Undo", "context menu", "Undo", self.check_undo),
            ("Redo", "tool button", "ToolButton5", self.check_redo),
            ("Cut", "menu", "Cut", cut),
            ("Cut", "shortcut", "ctrl+x", cut),
            ("Cut", away, "ctrl+x", cut),
            ("Cut", "tool button", "CutBtn", cut),
            ("Cut", "context menu", "Cut", cut),
            ("Copy", "menu", "Copy", copy),
            ("Copy", "shortcut", "ctrl+c", copy),
            ("Copy", away, "ctrl+c", copy),
            ("Copy", "tool button", "CutClipboardBtn", copy),
            ("Copy", "context menu", "Copy", copy),
            ("Paste", "menu", "Paste", paste),
            ("Paste", "shortcut", "ctrl+v", paste),
            ("Paste", away, "ctrl+v", paste),
            ("Paste", "tool button", "ClipboareBtn", paste),
            ("Paste", "context menu", "Paste", paste),
            ("Delete", "menu", "Delete", delete),
            ("Delete", "shortcut", "ctrl+Delete", delete),
            ("Delete", away, "ctrl+Delete", delete),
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
            ("Find and Replace, Yes", "menu", "Find and Replace", replace["Yes"]),
            ("Find and Replace, No", "menu", "Find and Replace", replace["No"]),
            ("Find and Replace, Escape", "menu", "Find and Replace", replace["Escape"]),
            ("Find and Replace, Yes", "shortcut", "ctrl+r", replace["Yes"]),
            ("Find and Replace, Escape", "shortcut", "ctrl+r", replace["Escape"]),
            ("Find and Replace, No", "tool button", "ReplaceBtn", replace["No"]),
            ("Go to Line", "menu", "Go to Line", self.check_go_to_line),
            ("Go to Line", "shortcut", "ctrl+g", self.check_go_to_line),
            ("Highlight All", "menu", "Highlight All", self.check_highlight_all),
            ("Highlight All", "shortcut", "ctrl+shift+h", self.check_highlight_all),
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
            ("Contents", "menu", "Contents", assistant["Contents"]),
            ("Key Word Help", "menu", "Key Word Help", assistant["Key Word Help"]),
            ("Help on Help", "menu", "Help on Help", assistant["Help on Help"]),
            ("Help", "tool button", "HelpBtn", assistant["Help"]),
            ("About", "menu", "About", self.check_dialog(r"^About$", close="Return")),
            ("Spell Check", "tool button", "CheckBtn", self.check_spell),
            ("Spell Check", "shortcut", "F7", self.check_spell),
            ("Spell Check", away, "F7", self.check_spell),
            ("Dictionary box", "shortcut", "ctrl+shift+l", self.check_dictionary_key),
            ("Exit", "menu", "Exit", self.check_exit),
            ("Exit", "shortcut", "alt+x", self.check_exit),
            ("Exit", "tool button", "ExitBtn", self.check_exit),
        ]

    def shard(self, rows):
        """The rows of the shard VORNEMO_WALK_SHARD names, or all of them.
        Rows next to each other in the table go to different shards, which
        spreads the slow kinds (a fresh run, a file read again) evenly."""
        shard = os.environ.get("VORNEMO_WALK_SHARD")
        if not shard:
            return rows
        found = re.fullmatch(r"(\d+)/(\d+)", shard)
        self.assertTrue(found and 1 <= int(found.group(1)) <= int(found.group(2)),
                        "VORNEMO_WALK_SHARD=%r is not k/n with 1 <= k <= n" % shard)
        k, n = int(found.group(1)), int(found.group(2))
        return rows[k - 1::n]

    def test_every_command_by_every_route(self):
        walk = Walk(self)
        self.addCleanup(walk.close)
        # VORNEMO_WALK_ROWS, a regular expression, walks only the rows whose
        # "command, route" it finds (for work on a few rows).
        only = re.compile(os.environ.get("VORNEMO_WALK_ROWS", ""))
        for command, route, where, check in self.shard(self.rows()):
            if not only.search("%s, %s" % (command, route)):
                continue
            with self.subTest(command=command, route=route):
                s = walk.current()
                s.set_clipboard("\x01marker")
                self.run_active = lambda s, route=route, where=where: self.run_route(s, route, where)
                ok = False
                try:
                    check(s)
                    ok = True
                finally:
                    if not ok:
                        # A row may have started a run of its own.
                        s = walk.session or s
                        s.screenshot(vs.ARTIFACTS / ("walk-%s-%s.png" % (command, route)).replace(" ", "_"))
                        walk.close()


if __name__ == "__main__":
    unittest.main()
