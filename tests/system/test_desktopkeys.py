"""The keys other desktop programs have, on the real window: F1 shows the
help's contents in Assistant (a stand-in that notes what it is asked, and
the real one, whose status bar must not complain), and Ctrl+Q runs Exit,
with the save question for a changed text."""

import os
import pathlib
import re
import tempfile
import unittest

import vornemo_session as vs
from test_commands import fake_program, help_requests
from test_shell import SessionCase

SAVE_QUESTION = "The Text has Changed - Save Yes or No?"


class DesktopKeys(SessionCase):
    def test_f1_shows_the_contents(self):
        bin_folder = tempfile.TemporaryDirectory(prefix="vornemo-bin-")
        self.addCleanup(bin_folder.cleanup)
        record = os.path.join(bin_folder.name, "asked")
        fake_program(bin_folder.name, "assistant-qt6", record)
        path = bin_folder.name + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        s = self.session(env={"PATH": path})
        # The stand-in reads its pipe until the program ends.
        self.addCleanup(s.stop)
        s.key("F1")
        read = lambda: (pathlib.Path(record).read_text().splitlines()
                        if os.path.exists(record) else [])
        lines = vs.settled(read, lambda lines: help_requests()["Contents"] in lines)
        self.assertEqual(lines[1:], [help_requests()["Contents"]])

    def test_help_opens_clean(self):
        s = self.session()
        s.key("F1")
        help_window = s.wait_for_window(r"^Vornemo Help$")
        # The first read that shows the page: a complaint about the contents
        # would be in the status bar for three seconds from then.
        text = vs._wait_until("the manual's first page", lambda: (
            lambda t: t if "small editor" in t else None)(" ".join(
                s.window_text(help_window).split())))
        s.screenshot(vs.ARTIFACTS / "help_contents.png", window=help_window)
        self.assertNotIn("Could not find", text)

    def test_ctrl_q_exits_asking_about_changes(self):
        s = self.session()
        s.x("xdotool", "type", "--delay", "20", "kept?")
        seen = len(s.prompts())
        s.key("ctrl+q")
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual(box["text"], SAVE_QUESTION)
        window = s.wait_for_window(r"^%s$" % re.escape(box["title"]))
        # No: the text is given up and the program ends.
        s.key("alt+n", window=window)
        self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
