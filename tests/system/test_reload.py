"""The document's file changed by another program while the user was in
another window, and File > Reload, on the real program: the file is
rewritten or removed from the test, the focus goes to another X client's
window and back through the window manager, and what the user then sees (the
box, the text read through the accessibility bus, the close query) is
checked."""

import os
import re
import subprocess
import unittest

import vornemo_session as vs
from test_shell import SessionCase

NAMED = "letter.txt"
SAVE_QUESTION = "The Text has Changed - Save Yes or No?"
CONFIRM = r"^Confirm$"


def changed_question(edited):
    text = 'File "%s" has changed on disk - Reload it?' % NAMED
    return text + "\nThe unsaved changes would be lost." if edited else text


class ReloadCase(SessionCase):
    def start(self, text):
        s = self.session(wait_for_main=False, args=[NAMED], files={NAMED: text}, accessible=True)
        s.main_window = s.wait_for_window("^%s$" % re.escape(NAMED))
        s.wait_for_editor()
        self.assertEqual(s.editor_text_when(text), text)
        return s

    def rewrite(self, s, text, mtime=None):
        """Writes the file as another program does; with mtime, stamps it
        with that time."""
        path = s.workdir / NAMED
        path.write_bytes(text.encode())
        if mtime is not None:
            os.utime(path, (mtime, mtime))

    def away_and_back(self, s):
        """The user goes to another program's window, then clicks back on
        the editor's: a second X client takes the focus through the window
        manager, and gives it back."""
        other = getattr(s, "other_window", None)
        if other is None:
            client = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another program"],
                                      env=dict(os.environ, DISPLAY=s.display),
                                      start_new_session=True)
            self.addCleanup(client.wait)
            self.addCleanup(client.terminate)
            other = s.other_window = s.wait_for_window("^xmessage$")
        s.x("xdotool", "windowactivate", "--sync", str(other))
        # The program has seen that it is in the background.
        away = s.editor_when(lambda state: not state["focused"])
        self.assertFalse(away["focused"], "the other window did not take the focus")
        s.x("xdotool", "windowactivate", "--sync", str(s.main_window))

    def answer(self, s, seen, text, key, artifact=None):
        """The box the program put up after the first seen ones: its text,
        then the answer by key."""
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual(box["text"], text)
        title = "^%s$" % re.escape(box["title"])
        window = s.wait_for_window(title)
        if artifact:
            s.screenshot(vs.ARTIFACTS / artifact)
        s.key(key, window=window)
        s.wait_for_no_window(title)
        return box

    def nothing_asked(self, s, seen, typed):
        """No box came: a key typed after coming back reaches the text
        (a box would have taken it), and nothing was reported."""
        s.key("ctrl+End")
        s.x("xdotool", "type", "!")
        self.assertEqual(s.editor_text_when(typed + "!"), typed + "!")
        self.assertEqual(s.prompts()[seen:], [])
        return typed + "!"

    def save_as_named(self, s):
        """Save As of the text as NAMED in the working folder."""
        s.key("ctrl+s")
        dialog = s.wait_for_window(r"^Save As$")
        s.key("ctrl+a", window=dialog)
        s.type(str(s.workdir / NAMED), window=dialog)
        s.key("Return", window=dialog)
        s.wait_for_no_window(r"^Save As$")
        caption = vs.settled(s.title, lambda title: title.endswith("/" + NAMED))
        self.assertTrue(caption.endswith("/" + NAMED), caption)

    def close_offers_the_text(self, s):
        seen = len(s.prompts())
        s.key("alt+x")
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual((box["title"], box["text"]), ("Confirm", SAVE_QUESTION))
        s.key("alt+n", window=s.wait_for_window(CONFIRM))
        self.assertEqual(s.wait_exit(), 0)


class ChangedOnDisk(ReloadCase):
    def test_yes_shows_the_new_text(self):
        s = self.start("Dear Sir,\n")
        self.rewrite(s, "Dear Madam,\n")
        seen = len(s.prompts())
        self.away_and_back(s)
        box = self.answer(s, seen, changed_question(False), "alt+y", "reload-question.png")
        self.assertEqual(box["title"], "Confirm")
        self.assertEqual(s.editor_text_when("Dear Madam,\n"), "Dear Madam,\n")
        self.assertEqual(s.title(), NAMED)
        # The text is the file's: typed into and undone, nothing is left to
        # offer, and the old text is not in the undo history.
        s.key("ctrl+End")
        s.x("xdotool", "type", "x")
        self.assertEqual(s.editor_text_when("Dear Madam,\nx"), "Dear Madam,\nx")
        s.key("ctrl+z", "ctrl+z")
        self.assertEqual(s.editor_text_when("Dear Madam,\n"), "Dear Madam,\n")
        s.key("alt+x")
        self.assertEqual(s.wait_exit(), 0)

    def test_no_keeps_the_edits_and_is_not_asked_again(self):
        s = self.start("Dear Sir,\n")
        s.key("ctrl+End")
        s.x("xdotool", "type", "--delay", "20", "Yours")
        self.assertEqual(s.editor_text_when("Dear Sir,\nYours"), "Dear Sir,\nYours")
        self.rewrite(s, "Dear Madam,\n")
        seen = len(s.prompts())
        self.away_and_back(s)
        self.answer(s, seen, changed_question(True), "alt+n", "reload-question-edited.png")
        self.assertEqual(s.editor_text_when("Dear Sir,\nYours"), "Dear Sir,\nYours")
        # The same change of the file is not asked about again.
        seen = len(s.prompts())
        self.away_and_back(s)
        typed = self.nothing_asked(s, seen, "Dear Sir,\nYours")
        # Another one is.
        self.rewrite(s, "Dear all,\n")
        self.away_and_back(s)
        self.answer(s, seen, changed_question(True), "alt+n")
        self.assertEqual(s.editor_text_when(typed), typed)
        self.assertEqual((s.workdir / NAMED).read_text(), "Dear all,\n")
        self.close_offers_the_text(s)

    def test_same_bytes_written_again_say_nothing(self):
        s = self.start("Dear Sir,\n")
        self.rewrite(s, "Dear Sir,\n", mtime=2000000000)
        seen = len(s.prompts())
        self.away_and_back(s)
        self.nothing_asked(s, seen, "Dear Sir,\n")

    def test_removed_file_is_told_once_and_the_text_kept(self):
        s = self.start("Dear Sir,\n")
        (s.workdir / NAMED).unlink()
        seen = len(s.prompts())
        self.away_and_back(s)
        box = self.answer(s, seen, 'File "%s" is no longer on disk - save the text to keep it.'
                          % NAMED, "Return", "reload-removed.png")
        self.assertEqual(box["title"], vs.APP_TITLE)
        self.assertEqual(s.editor_text_when("Dear Sir,\n"), "Dear Sir,\n")
        seen = len(s.prompts())
        self.away_and_back(s)
        self.nothing_asked(s, seen, "Dear Sir,\n")
        self.close_offers_the_text(s)


class ReloadCommand(ReloadCase):
    def test_shortcut_and_menu_reload_and_keep_the_caret_line(self):
        s = self.start("one\ntwo\nthree\nfour\n")
        # The caret at the end of "three".
        s.key("ctrl+Home", "Down", "Down", "End")
        at = s.editor_when(lambda state: state["caret"] == 13)
        self.assertEqual(at["caret"], 13)
        self.rewrite(s, "1\n2\nthree and more\n")
        s.key("ctrl+shift+r")
        self.assertEqual(s.editor_text_when("1\n2\nthree and more\n"), "1\n2\nthree and more\n")
        # Line 3, column 5: after "three".
        at = s.editor_when(lambda state: state["caret"] == 9)
        self.assertEqual(at["caret"], 9)
        # Edited, then the menu item: the save question first, No reloads.
        s.x("xdotool", "type", "!")
        self.assertEqual(s.editor_text_when("1\n2\nthree! and more\n"), "1\n2\nthree! and more\n")
        self.rewrite(s, "one line\n")
        seen = len(s.prompts())
        s.key("alt+f", "r")
        self.answer(s, seen, SAVE_QUESTION, "alt+n")
        self.assertEqual(s.editor_text_when("one line\n"), "one line\n")
        at = s.editor_when(lambda state: state["caret"] == 9)
        self.assertEqual(at["caret"], 9, "the caret on the last line's end")
        self.assertEqual((s.workdir / NAMED).read_text(), "one line\n")

    def file_menu_items(self, s):
        """The File menu opened: {name: enabled} of its items as a screen
        reader reads them, once Open and Reload are among them."""
        s.key("alt+f")

        def items():
            return {n["name"]: n["enabled"] for n in s.accessible_nodes()
                    if n["role"] == "menu item" and n["showing"]}
        return vs.settled(items, lambda found: {"Open", "Reload"} <= found.keys(), same=True)

    def test_untitled_has_no_reload(self):
        s = self.session(accessible=True)
        s.type("draft")
        self.assertEqual(s.editor_text_when("draft"), "draft")
        seen = len(s.prompts())
        s.key("ctrl+shift+r")
        # Reload is greyed out in the menu, Open is not.
        items = self.file_menu_items(s)
        s.screenshot(vs.ARTIFACTS / "reload-menu-untitled.png")
        self.assertEqual((items.get("Open"), items.get("Reload")), (True, False), items)
        s.key("Escape", "Escape")
        self.nothing_asked(s, seen, "draft")
        self.assertEqual(s.title(), "Untitled - Vornemo")
        # Saved, the text has a file: Reload is there for it.
        self.save_as_named(s)
        items = self.file_menu_items(s)
        s.key("Escape", "Escape")
        self.assertEqual((items.get("Open"), items.get("Reload")), (True, True), items)


if __name__ == "__main__":
    unittest.main()
