"""A save that rewrites a large file in place is killed at many moments of
the rewrite, as an ordinary user whose file lies in a folder that user may
not write (so the file cannot be replaced, only rewritten). Every round
must end with the typed change recoverable: the next start offers the text
(rebuilt on the safety copy of the old bytes where the file was cut), and
the recovered text, saved elsewhere, is exactly what was typed."""

import os
import pathlib
import random
import signal
import subprocess
import time
import unittest

import vornemo_session as vs
from test_recovery import RecoverySession, QUESTION

SAVE_AS = r"^Save As$"
# The file, by its full path.
CAPTION = r"^/.*/large\.txt$"
LINE = b"a line of the large file, written before the program started %07d\r\n"
# About 80 MB.
LINES = 1_100_000
ROUNDS_INSIDE = 20
# On a busy machine the copy is often seen only after the rewrite: many
# rounds may be needed before twenty kills land inside it.
MOST_ROUNDS = 150


def owned_by_nobody(path):
    subprocess.run(["chown", "-R", "nobody:nogroup", str(path)], check=True)


class LockedFolderSession(RecoverySession):
    """The document lies in a folder its user may not write; the program
    runs as nobody when the tests run as root, and its state folder is in
    its own home."""

    def _start_program(self):
        if self.prepare:
            self.prepare(self)
            self.prepare = None
        if getattr(self, "_log", None):
            self._log.close()
        prefix = []
        if os.geteuid() == 0:
            pathlib.Path(self._tmp.name).chmod(0o755)
            prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        self._log = open(pathlib.Path(self._tmp.name) / "program.log", "wb")
        self.proc = subprocess.Popen(prefix + [str(self.binary)] + self.args, cwd=self.workdir,
                                     env=self.program_env(), stdout=self._log,
                                     stderr=subprocess.STDOUT, start_new_session=True)

    @property
    def state(self):
        return self.home / ".local" / "state" / "vornemo"

    def safety_copies(self):
        try:
            return [n for n in os.listdir(self.state) if ".safety-" in n]
        except FileNotFoundError:
            return []


class KilledInPlaceSave(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()
        cls.original = b"".join(LINE % i for i in range(LINES))

    def prepare(self, s):
        self.locked = s.workdir / "locked"
        self.locked.mkdir()
        self.path = self.locked / "large.txt"
        self.path.write_bytes(self.original)
        if os.geteuid() == 0:
            owned_by_nobody(s.home)
            owned_by_nobody(s.runtime_dir)
            owned_by_nobody(s.workdir)
        self.locked.chmod(0o555)
        s.args = [str(self.path)]

    def session(self):
        s = LockedFolderSession(prepare=self.prepare)
        self.addCleanup(lambda: (self.locked.chmod(0o755), s.stop()))
        s.start(wait_for_main=False)
        s.main_window = s.wait_for_window(CAPTION)
        return s

    def type_and_save(self, s, marker):
        """Types the marker at the start and saves over the file: Ctrl+S,
        Return on the proposed name, Yes to the overwrite question."""
        s.main_window = s.wait_for_window(CAPTION)
        s.key("ctrl+Home")
        s.type(marker)
        s.key("ctrl+s")
        dialog = s.wait_for_window(SAVE_AS)
        s.key("Return", window=dialog)
        box = vs._wait_until("the overwrite question", lambda: next(
            (w for w in s.find_windows(SAVE_AS) if w != dialog), None))
        s.key("alt+y", window=box)

    def test_kill_during_the_rewrite_loses_no_change(self):
        s = self.session()
        rnd = random.Random(31)
        # A save that runs to its end: how long the copy exists while the
        # file is rewritten, to spread the kills over.
        marker = b"calibration "
        self.type_and_save(s, marker.decode())
        expected = marker + self.original
        vs._wait_until("a safety copy", s.safety_copies, interval=0.001)
        appeared = time.monotonic()
        vs._wait_until("the copy dropped", lambda: not s.safety_copies(), interval=0.001)
        window = time.monotonic() - appeared
        self.assertEqual(vs.settled(self.path.read_bytes, lambda b: b == expected), expected)
        s.key("alt+f", "x")
        self.assertEqual(s.wait_exit(), 0)
        base = expected

        low, high = 0.0, window
        outcomes = []
        while sum(o == "cut" for o in outcomes) < ROUNDS_INSIDE and len(outcomes) < MOST_ROUNDS:
            round_ = len(outcomes)
            with self.subTest(round=round_):
                self.locked.chmod(0o755)
                self.path.write_bytes(base)
                if os.geteuid() == 0:
                    owned_by_nobody(self.path)
                self.locked.chmod(0o555)
                s.start_again(args=[str(self.path)])
                marker = b"round %d " % round_
                new = marker + base
                self.type_and_save(s, marker.decode())
                vs._wait_until("a safety copy", s.safety_copies, interval=0.001)
                delay = rnd.uniform(low, high)
                time.sleep(delay)
                s.kill_program()
                now = self.path.read_bytes()
                outcome = "old" if now == base else "new" if now == new else "cut"
                outcomes.append(outcome)
                # Kills before the first byte or after the last one narrow
                # the span the next kills are spread over.
                if outcome == "old":
                    low = min(delay, high)
                elif outcome == "new":
                    high = max(low, delay)

                s.start_again()
                if outcome != "new":
                    box = s.answer(0, ["large.txt", QUESTION])
                    self.assertEqual("did not finish" in box["text"], outcome == "cut", box["text"])
                    saved = s.workdir / "recovered.txt"
                    if saved.exists():
                        saved.unlink()
                    # The copy of the old bytes is asked about once; No drops it.
                    if outcome == "cut":
                        s.answer(1, ["did not finish", "Keep the copy?"], key="alt+n")
                    s.save_as(saved)
                    got = vs.settled(lambda: saved.read_bytes() if saved.exists() else b"",
                                     lambda b: len(b) >= len(new))
                    self.assertEqual(got, new, "round %d (%s): the typed change was lost"
                                     % (round_, outcome))
                    # The file itself was left as the kill left it.
                    self.assertEqual(self.path.read_bytes(), now)
                else:
                    # Every change is in the file: nothing to offer, no copy.
                    s.opening_done()
                    self.assertEqual(s.prompts(), [])
                self.assertEqual(s.safety_copies(), [])
                s.kill_program()
        print("kill table: %d rounds, %s" % (len(outcomes), {
            o: outcomes.count(o) for o in ("old", "cut", "new")}), flush=True)
        self.assertGreaterEqual(outcomes.count("cut"), ROUNDS_INSIDE, outcomes)


if __name__ == "__main__":
    unittest.main()
