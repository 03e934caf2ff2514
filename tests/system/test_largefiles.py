"""Large files: a long load stopped with Escape or Cancel keeps the text, name,
modified flag and undo history of the document before it (the file is
large enough to take seconds to load; the test waits until the program
shows the load's progress before it cancels), and a file that cannot fit
in the memory left is refused with a message before it is read."""

import os
import re
import pathlib
import tempfile
import time
import unittest

from vornemo_session import BINARY, VornemoSession, WAIT

OLD = "the old text\r\n"
SAVE_QUESTION = "The Text has Changed - Save Yes or No?"
LOGGING = "vornemo.prompt.debug=true;vornemo.progress.debug=true"


def write_big(path, size=2_000_000_000):
    line = b"a line of a big file that takes seconds to load\r\n"
    block = line * (4_000_000 // len(line))
    with open(path, "wb") as f:
        written = 0
        while written < size:
            f.write(block)
            written += len(block)


class CancelledLoad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="vornemo-big-"))
        cls.big = cls.folder / "big.txt"
        write_big(cls.big)

    @classmethod
    def tearDownClass(cls):
        cls.big.unlink()
        cls.folder.rmdir()

    def progress_shown(self, s, seen):
        """Waits until the load's progress can be cancelled (it shows Cancel)."""
        def shown():
            return s.program_output().count("vornemo.progress: cancellable: Loading big.txt") > seen
        deadline = time.monotonic() + WAIT
        while not shown():
            self.assertLess(time.monotonic(), deadline, "no progress shown")
            time.sleep(0.05)

    def copied_text(self, s, accept):
        s.key("ctrl+a")
        s.key("ctrl+c")
        return s.clipboard_when(accept)

    def cancel_open(self, cancel):
        s = VornemoSession(files={"old.txt": OLD}, args=["old.txt"],
                           env={"QT_LOGGING_RULES": LOGGING})
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        # The caption is the file's path as given.
        s.main_window = s.wait_for_window(r"^old\.txt$")
        s.key("ctrl+End")
        s.x("xdotool", "type", "--delay", "20", "typed")
        self.assertEqual(self.copied_text(s, lambda t: t.endswith("typed")), OLD + "typed")
        title = s.title()
        s.key("ctrl+o")
        box = s.prompt_when(lambda box: box["text"] == SAVE_QUESTION)
        self.assertEqual(box["text"], SAVE_QUESTION)
        s.key("alt+n", window=s.wait_for_window(r"^Confirm$"))
        dialog = s.wait_for_window(r"^Open$")
        s.key("ctrl+a", window=dialog)
        s.x("xdotool", "type", "--delay", "10", str(self.big))
        seen = s.program_output().count("vornemo.progress: cancellable: Loading big.txt")
        s.key("Return", window=dialog)
        s.wait_for_no_window(r"^Open$")
        self.progress_shown(s, seen)
        cancel(s)
        # The old caption comes back once the load has stopped.
        deadline = time.monotonic() + WAIT
        while s.title() != title:
            self.assertLess(time.monotonic(), deadline, s.title())
            time.sleep(0.05)
        self.assertEqual(self.copied_text(s, lambda t: t.endswith("typed")), OLD + "typed")
        # The undo history is the old one: undo takes back the typing.
        s.key("ctrl+z")
        self.assertEqual(self.copied_text(s, lambda t: t == OLD), OLD)
        s.key("ctrl+y")
        self.assertEqual(self.copied_text(s, lambda t: t.endswith("typed")), OLD + "typed")
        # Still changed: closing asks to save it.
        seen = len(s.prompts())
        s.request_close()
        box = s.prompt_when(lambda box: True, after=seen)
        self.assertEqual(box["text"], SAVE_QUESTION)
        s.key("alt+n", window=s.wait_for_window(r"^Confirm$"))
        s.wait_exit()

    def test_escape_keeps_the_old_document(self):
        self.cancel_open(lambda s: s.key("Escape"))

    def test_cancel_button_keeps_the_old_document(self):
        def click_cancel(s):
            # The button sits left of the bar (250 pixels wide) at the status
            # bar's right end; the click goes where it reads "Cancel".
            left, top, width, height = s.geometry()
            spot = (width - 330, height - 26, 90, 26)
            self.assertIn("Cancel", s.window_text(s.main_window, crop=spot))
            s.click(left + spot[0] + spot[2] // 2, top + spot[1] + spot[3] // 2)
        self.cancel_open(click_cancel)



class FileTooLarge(unittest.TestCase):
    # AddressSanitizer reserves terabytes of address space for its shadow
    # memory at start, so no address-space limit lets a sanitized program
    # start; the Release run of the suite checks the message.
    @unittest.skipIf("ASAN_OPTIONS" in os.environ,
                     "a sanitized program cannot start under an address-space limit")
    def test_refused_before_the_load_with_a_message(self):
        """Under an address-space limit of 3 GiB a 4 GB file cannot load: the
        program says so and keeps its text and caption."""
        with tempfile.TemporaryDirectory(prefix="vornemo-big-") as folder:
            big = pathlib.Path(folder) / "huge.txt"
            with open(big, "wb") as f:
                f.truncate(4_000_000_000)  # sparse: no disk is used
            with VornemoSession(binary="/usr/bin/prlimit",
                               args=["--as=%d" % (3 << 30), str(BINARY), str(big)]) as s:
                box = s.prompt_when(lambda box: "too large" in box["text"])
                self.assertRegex(box["text"], r'^"%s" is too large to open: it needs about '
                                 r"[0-9.]+ GB of memory, and [0-9.]+ [GM]B are free\.$"
                                 % re.escape(str(big)))
                s.key("Return", window=s.wait_for_window("^%s$" % re.escape(box["title"])))
                self.assertEqual(s.title(), "Untitled - Vornemo")


if __name__ == "__main__":
    unittest.main()
