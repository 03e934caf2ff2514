"""The document's file changed by another program while the window has the
focus, on the real program: rewritten in place, replaced by a rename as
atomic savers do (twice, so the watch must follow the new file), removed,
all while the window stays active; the question must wait until the user
has stopped typing, and the program's own save must not bring it."""

import os
import re
import threading
import time
import unittest

import vornemo_session as vs
from test_reload import ReloadCase, NAMED, changed_question

GONE = 'File "%s" is no longer on disk - save the text to keep it.' % NAMED


class DiskWatch(ReloadCase):
    def replace_by_rename(self, s, text):
        temp = s.workdir / (NAMED + ".new")
        temp.write_bytes(text.encode())
        os.replace(temp, s.workdir / NAMED)

    def test_changes_seen_while_the_window_is_active(self):
        s = self.start("first\n")
        # Written in place: asked without leaving the window; Yes reads it.
        seen = len(s.prompts())
        self.rewrite(s, "second, in place\n")
        self.answer(s, seen, changed_question(False), "alt+y", "diskwatch_question.png")
        self.assertEqual(s.editor_text_when("second, in place\n"), "second, in place\n")

        # Replaced by a rename, twice: the watch follows the new file.
        for text in ("third, renamed over\n", "fourth, renamed again\n"):
            seen = len(s.prompts())
            self.replace_by_rename(s, text)
            self.answer(s, seen, changed_question(False), "alt+y")
            self.assertEqual(s.editor_text_when(text), text)

        # No keeps the text; the same version is not asked about again,
        # also not at the next activation, but a later change is.
        seen = len(s.prompts())
        self.replace_by_rename(s, "fifth\n")
        self.answer(s, seen, changed_question(False), "alt+n")
        self.assertEqual(s.editor_text_when("fourth, renamed again\n"), "fourth, renamed again\n")
        self.away_and_back(s)
        typed = self.nothing_asked(s, len(s.prompts()), "fourth, renamed again\n")

        # Removed: said once, the text kept.
        seen = len(s.prompts())
        (s.workdir / NAMED).unlink()
        self.answer(s, seen, GONE, "Return")
        self.assertEqual(s.editor_text_when(typed), typed)

    def test_not_while_typing_nor_after_an_own_save(self):
        s = self.start("first\n")
        # Typing for some seconds; the file changes right after the start.
        # A question in the middle would take the keys that follow.
        typed = "the quick brown fox jumps over the lazy dog again"
        changer = threading.Timer(0.5, self.rewrite, (s, "changed meanwhile\n"))
        self.addCleanup(changer.cancel)
        seen = len(s.prompts())
        s.key("ctrl+End")
        changer.start()
        s.x("xdotool", "type", "--delay", "120", typed)
        changer.join()
        self.assertEqual(s.editor_text_when("first\n" + typed), "first\n" + typed)
        # Once the keys stop, the question: with the unsaved changes named.
        self.answer(s, seen, changed_question(True), "alt+n")
        self.assertEqual(s.editor_text_when("first\n" + typed), "first\n" + typed)

        # The program's own save over the file (after its question about
        # the changed file) brings no question; another program's next
        # change does, once.
        self.save_over_the_file(s)
        vs._wait_until("the save", lambda: (s.workdir / NAMED).read_bytes()
                       == ("first\n" + typed).encode())
        # A key typed after the save is handled after the save's own steps
        # (the stamp of the saved file among them): only then the other
        # program writes, so that its write cannot pass for the save's.
        s.key("ctrl+End")
        s.x("xdotool", "type", "!")
        self.assertEqual(s.editor_text_when("first\n" + typed + "!"), "first\n" + typed + "!")
        seen = len(s.prompts())
        self.rewrite(s, "after the save\n")
        # The caption, and so the question, names the file as saved: its whole path.
        question = ('File "%s" has changed on disk - Reload it?\nThe unsaved changes would be lost.'
                    % (s.workdir / NAMED))
        self.answer(s, seen, question, "alt+y")
        self.assertEqual(s.editor_text_when("after the save\n"), "after the save\n")
        self.assertEqual([box["text"] for box in s.prompts()[seen:]], [question])


if __name__ == "__main__":
    unittest.main()
