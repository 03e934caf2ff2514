"""A save that rewrites a large file in place is killed at many moments of
the rewrite, as an ordinary user whose file lies in a folder that user may
not write (so the file cannot be replaced, only rewritten). Every round
must end with the typed change recoverable: the next start offers the text
(rebuilt on the safety copy of the old bytes where the file was cut), and
the recovered text, saved elsewhere, is exactly what was typed.

Saves that write a new file beside the old one (and Print to PDF) are
killed while that file is written: another user may never read it, during
the save or after the kill, and the next start removes it."""

import json
import os
import pathlib
import random
import re
import signal
import subprocess
import sys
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
        type_and_save(s, marker, CAPTION)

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
                try:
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
                        self.assertEqual("did not finish" in box["text"], outcome == "cut",
                                         box["text"])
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
                finally:
                    # A round that failed half way must not leave its program
                    # running: it would hold the journal the next round offers.
                    if s.proc.poll() is None:
                        s.kill_program()

        print("kill table: %d rounds, %s" % (len(outcomes), {
            o: outcomes.count(o) for o in ("old", "cut", "new")}), flush=True)
        self.assertGreaterEqual(outcomes.count("cut"), ROUNDS_INSIDE, outcomes)


# Run as the second user: watches folder for names that start with prefix
# and tries to read each, until one was seen and all are gone again (or
# the time is up); first reads the control file, which it may read. Prints
# "ready", then what it saw and what it could read, as JSON.
READER = r"""
import json, os, sys, time
folder, prefix, control, seconds = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
report = {"control": None, "seen": [], "read": {}}
try:
    with open(control, "rb") as f:
        report["control"] = len(f.read())
except OSError as e:
    report["control"] = str(e)
print("ready", flush=True)
deadline = time.monotonic() + seconds
while time.monotonic() < deadline:
    names = [n for n in os.listdir(folder) if n.startswith(prefix)]
    for name in names:
        if name not in report["seen"]:
            report["seen"].append(name)
        try:
            with open(os.path.join(folder, name), "rb") as f:
                report["read"][name] = report["read"].get(name, 0) + len(f.read(65536))
        except (PermissionError, FileNotFoundError):
            pass
    if report["seen"] and not names:
        break
print(json.dumps(report), flush=True)
"""
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
CONTROL = b"a file every user may read\n"


def size_of(path):
    try:
        return path.stat().st_size
    except FileNotFoundError:
        return -1


def caption_of(name):
    """The main window of a file: its name, or its full path once saved."""
    return r"^(/.*/)?%s$" % re.escape(name)


def new_files_beside(folder, name):
    """The hidden files a save or print makes beside name while it runs."""
    pattern = re.compile(r"^\.%s\.[a-z0-9]{6}$" % re.escape(name))
    return [folder / n for n in os.listdir(folder) if pattern.match(n)]


def readable_by_nobody(path):
    """Whether the second user can read a byte of path."""
    probe = subprocess.run(AS_NOBODY + [sys.executable, "-c",
                                        "import sys; open(sys.argv[1], 'rb').read(1)", str(path)],
                           capture_output=True, timeout=vs.WAIT)
    return probe.returncode == 0


class NewFilesBeside(unittest.TestCase):
    """The document lies in a folder every user may enter, beside a file
    every user may read (the control: the second user's reads work)."""

    @classmethod
    def setUpClass(cls):
        vs.require_tools()
        cls.original = b"".join(LINE % i for i in range(LINES))

    def session(self, name, data, mode=0o644):
        def prepare(s):
            pathlib.Path(s._tmp.name).chmod(0o755)
            s.workdir.chmod(0o755)
            path = s.workdir / name
            path.write_bytes(data)
            path.chmod(mode)
            (s.workdir / "open.txt").write_bytes(CONTROL)
            (s.workdir / "open.txt").chmod(0o644)
            s.args = [name]
        s = RecoverySession(prepare=prepare)
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        s.main_window = s.wait_for_window(caption_of(name))
        # Keys wait for the end of the load, which the caption comes before.
        s.opening_done()
        return s

    def kill_while_written(self, s, name):
        """Kills the program once the file it writes beside name holds
        bytes; the files it left there."""
        vs._wait_until("a new file beside %s" % name, lambda: any(
            size_of(p) > 0 for p in new_files_beside(s.workdir, name)), interval=0.001)
        s.kill_program()
        return new_files_beside(s.workdir, name)

    def start_removes(self, s, left):
        s.start_again()
        vs._wait_until("the next start to remove %s" % [p.name for p in left],
                       lambda: not any(p.exists() for p in left))

    @unittest.skipUnless(os.geteuid() == 0, "a second user (setpriv) needs the tests run as root")
    def test_nobody_reads_a_private_file_while_it_is_saved_or_after_a_kill(self):
        s = self.session("large.txt", self.original, mode=0o600)
        path = s.workdir / "large.txt"
        self.assertTrue(readable_by_nobody(s.workdir / "open.txt"))
        self.assertFalse(readable_by_nobody(path))
        # Saves until the second user, watching, saw the new file at least
        # once while it was written (a fast disk may hide it from a round).
        expected = self.original
        for round_ in range(5):
            marker = b"private %d " % round_
            reader = subprocess.Popen(
                AS_NOBODY + [sys.executable, "-c", READER, str(s.workdir), ".large.txt.",
                             str(s.workdir / "open.txt"), str(vs.WAIT)],
                stdout=subprocess.PIPE, start_new_session=True)
            self.addCleanup(lambda r=reader: (r.poll() is None and r.kill(), r.wait(),
                                              r.stdout.close()))
            self.assertEqual(reader.stdout.readline().strip(), b"ready")
            type_and_save(s, marker.decode(), caption_of("large.txt"))
            report = json.loads(reader.stdout.readline())
            reader.wait(timeout=vs.WAIT)
            self.assertEqual(report["control"], len(CONTROL))
            self.assertEqual(report["read"], {}, "the second user read the text being saved")
            expected = marker + expected
            self.assertEqual(vs.settled(path.read_bytes, lambda b: b == expected), expected)
            if report["seen"]:
                break
        self.assertTrue(report["seen"], "the second user never saw the new file")
        self.assertEqual(path.stat().st_mode & 0o7777, 0o600)

        # Killed while it writes: what it left is no more open than the file.
        type_and_save(s, "killed ", caption_of("large.txt"))
        left = self.kill_while_written(s, "large.txt")
        self.assertTrue(left, "the kill came after the save")
        for partial in left:
            self.assertEqual(partial.stat().st_mode & 0o077, 0, partial.name)
            self.assertFalse(readable_by_nobody(partial), partial.name)
        self.assertEqual(path.read_bytes(), expected)
        self.start_removes(s, left)
        self.assertEqual(path.read_bytes(), expected)

    def kill_save_as_utf16(self, s, name):
        """Saves the unchanged text over its file in UTF-16 (so no journal
        notes anything of this save) and kills the program while it writes;
        the files it left beside."""
        s.key("ctrl+s")
        dialog = s.wait_for_window(SAVE_AS)
        s.key("alt+e", window=dialog)
        s.x("xdotool", "type", "--clearmodifiers", "UTF-16")
        s.key("Return", window=dialog)
        box = vs._wait_until("the overwrite question", lambda: next(
            (w for w in s.find_windows(SAVE_AS) if w != dialog), None))
        s.key("alt+y", window=box)
        left = self.kill_while_written(s, name)
        self.assertTrue(left, "the kill came after the save")
        self.assertEqual((s.workdir / name).read_bytes(), self.original)
        return left

    def test_start_removes_what_a_killed_save_as_utf16_left(self):
        s = self.session("f.txt", self.original)
        left = self.kill_save_as_utf16(s, "f.txt")
        self.start_removes(s, left)
        self.assertEqual((s.workdir / "f.txt").read_bytes(), self.original)

    def test_start_names_what_it_cannot_remove(self):
        s = self.session("f.txt", self.original)
        left = self.kill_save_as_utf16(s, "f.txt")
        # A folder whose entries nobody may change, root included.
        if subprocess.run(["chattr", "+i", str(s.workdir)], capture_output=True).returncode:
            self.skipTest("the file system of %s has no immutable folders" % s.workdir)
        self.addCleanup(subprocess.run, ["chattr", "-i", str(s.workdir)])
        s.start_again()
        box = s.prompt_when(lambda box: "unfinished file" in box["text"])
        self.assertEqual(box["text"], "A save or print that was cut short left the unfinished "
                         "file\n%s\nIt could not be removed: Operation not permitted.\nYou may "
                         "delete it." % left[0])
        shown = s.wait_for_window(r"^Vornemo")
        s.screenshot(vs.ARTIFACTS / "killedsave_unremovable.png", window=shown)
        self.assertTrue(left[0].exists())
        self.assertEqual((s.workdir / "f.txt").read_bytes(), self.original)

    def test_start_removes_what_a_killed_print_to_pdf_left(self):
        # Some thousand pages: printing takes seconds.
        text = b"".join(b"line %06d of a long letter to print\n" % i for i in range(60000))
        s = self.session("letter.txt", text)
        pdf = s.workdir / "letter.pdf"
        s.key("ctrl+p")
        setup = s.wait_for_window(r"^Page Setup$")
        s.key("Return", window=setup)
        left = self.kill_while_written(s, "letter.pdf")
        self.assertTrue(left, "the kill came after the print")
        self.assertFalse(pdf.exists())
        self.start_removes(s, left)
        self.assertFalse(pdf.exists())
        self.assertEqual([n for n in os.listdir(s.workdir) if n.startswith(".")], [])


def type_and_save(s, marker, caption):
    """Types the marker at the start and saves over the file: Ctrl+S,
    Return on the proposed name, Yes to the overwrite question."""
    s.main_window = s.wait_for_window(caption)
    # The caption comes with the start of the load; keys wait for its end.
    s.opening_done()
    s.key("ctrl+Home")
    s.type(marker)
    s.save_over()


if __name__ == "__main__":
    unittest.main()
