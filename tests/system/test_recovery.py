"""Unsaved text survives a kill: the real program is killed with SIGKILL at
many points while it types, pastes, replaces and converts, started again in
the same home, the recovered text is taken (Yes) and saved, and the saved
bytes are what the program showed before the kill."""

import os
import pathlib
import random
import signal
import subprocess
import time
import unittest

import vornemo_session as vs
from test_userfiles import PreparedSession

CONFIRM = r"^Confirm$"
QUESTION = "Recover the unsaved changes?"
ORIGINAL = "Première ligne du fichier\r\nsecond line, plain\r\n"
MARK = "clipboard before the copy"
# The main window: Untitled, the file named on the command line, or a
# recovered file's full path.
MAIN = r" - Vornemo$|^letter\.txt$|^/"


def legacy_bytes(text):
    """The text in windows-1252, the legacy page of the C locale, its five
    undefined bytes standing for the control characters of their number."""
    out = bytearray()
    for ch in text:
        out += bytes([ord(ch)]) if ord(ch) in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else ch.encode("cp1252")
    return bytes(out)


class RecoverySession(PreparedSession):
    """A session whose program can be killed and started again in the same
    home, state and working folder, prepared only before its first start."""

    def _start_program(self):
        super()._start_program()
        self.prepare = None

    def kill_program(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=vs.WAIT)
        self._log.close()
        self._log = None

    def start_again(self, args=()):
        self.args = list(args)
        self._start_program()
        self.main_window = self.wait_for_window(MAIN)

    def shown_text(self, timeout=vs.WAIT):
        """The Editor's whole text as the program holds it, through Ctrl+A
        and Ctrl+C, once two reads of the clipboard agree. Keys that reach
        the window while a closing question still holds the focus are lost
        on a loaded machine, so they are pressed again a few times."""
        self.set_clipboard(MARK)
        for _ in range(3):
            self.key("Escape", "ctrl+a", "ctrl+c")
            shown = vs.settled(self.clipboard_bytes, lambda b: b != MARK.encode(), same=True,
                               timeout=timeout / 3)
            if shown != MARK.encode():
                break
        return shown

    def type_into_fresh_window(self, text):
        """Types into a program just started: on a loaded machine its Editor
        may take the focus after the first keys arrived, which then go to
        the window and are lost. Typed again until the Editor shows them."""
        for _ in range(5):
            self.type(text)
            shown = self.shown_text(timeout=10)
            if shown != MARK.encode():
                return shown
        return shown

    def answer(self, seen, expect, key="Return"):
        box = self.prompt_when(lambda box: box["title"] == "Confirm", after=seen)
        for piece in expect:
            assert piece in box["text"], box["text"]
        window = self.wait_for_window(CONFIRM)
        self.key(key, window=window)
        # This box, not any box of the title: the next question may follow
        # it so closely that no moment without one is ever seen.
        vs._wait_until("the box to close", lambda: window not in self.find_windows(CONFIRM))
        return box

    def save_as(self, path):
        self.key("ctrl+s")
        dialog = self.wait_for_window(r"^Save As$")
        self.key("ctrl+a", window=dialog)
        self.type(str(path), window=dialog)
        self.key("Return", window=dialog)
        self.wait_for_no_window(r"^Save As$")


class KilledAndRecovered(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    def session(self, **kwargs):
        s = RecoverySession(**kwargs)
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        s.main_window = s.wait_for_window(MAIN)
        return s

    # The edits, each through real input; each returns whether the text is
    # in the legacy page afterwards.
    def type_words(self, s, rnd, legacy):
        s.type(rnd.choice(["some words ", "more text", " and a bit", "x"]), delay=15)
        return legacy

    def new_line(self, s, rnd, legacy):
        s.key("Return")
        return legacy

    def paste(self, s, rnd, legacy):
        text = rnd.choice(["pasted é text\nover two lines", "a paste ñ", "P" * 300])
        s.set_clipboard(text)
        s.key("ctrl+v")
        return legacy

    def replace_word(self, s, rnd, legacy):
        s.key("shift+ctrl+Left")
        s.type("replaced")
        return legacy

    def delete(self, s, rnd, legacy):
        s.key(*["BackSpace"] * rnd.randint(1, 4))
        return legacy

    def undo(self, s, rnd, legacy):
        # Undo of a typed run; a conversion is not undone here, so the
        # encoding stays known.
        s.key("ctrl+z")
        return legacy

    def convert(self, s, rnd, legacy):
        # A character the conversion changes: the document then takes the
        # legacy page.
        s.set_clipboard("é")
        s.key("ctrl+v")
        seen = len(s.prompts())
        s.key("alt+t", "v", "a")
        s.answer(seen, ["ANSI to OEM"])
        return True

    def test_kill_at_many_points(self):
        rnd = random.Random(24)
        edits = [self.type_words, self.new_line, self.paste, self.replace_word, self.delete,
                 self.convert, self.type_words]
        rounds = 10
        for round_ in range(rounds):
            named = round_ % 2 == 0
            with self.subTest(round=round_, named=named):
                s = self.session(files={"letter.txt": ORIGINAL},
                                 args=["letter.txt"] if named else [])
                path = s.workdir / "letter.txt"
                if named:
                    vs._wait_until("the file loaded", lambda: s.title() == "letter.txt")
                s.key("ctrl+End")
                legacy = False
                steps = [self.type_words] + [rnd.choice(edits) for _ in range(round_ % 5 + 1)]
                if round_ in (3, 8):
                    steps.insert(1, self.undo)
                steps.append(self.type_words)
                for step in steps:
                    legacy = step(s, rnd, legacy)
                shown = s.shown_text()
                s.kill_program()

                s.start_again()
                seen = 0
                s.answer(seen, [str(path) if named else "Untitled", QUESTION])
                s.focus()
                self.assertEqual(s.title(), str(path) if named else "Untitled - Vornemo")
                # Nothing was written to the file.
                self.assertEqual(path.read_bytes(), ORIGINAL.encode())
                saved = s.workdir / ("saved-%d.txt" % round_)
                s.save_as(saved)
                vs._wait_until("the saved file", lambda: saved.exists() and saved.stat().st_size > 0)
                text = shown.decode("utf-8")
                expected = legacy_bytes(text) if legacy else text.encode("utf-8")
                self.assertEqual(vs.settled(saved.read_bytes, lambda b: b == expected), expected)
                # Saving ended the journal; a clean exit leaves nothing to offer.
                s.key("alt+f", "x")
                self.assertEqual(s.wait_exit(), 0)
                state = s.home / ".local/state/vornemo"
                self.assertEqual([n for n in os.listdir(state) if n.startswith("edits-")], [])
                s.stop()

    def test_changed_file_recovers_from_the_journals_own_copy(self):
        s = self.session(files={"letter.txt": ORIGINAL}, args=["letter.txt"])
        path = s.workdir / "letter.txt"
        vs._wait_until("the file loaded", lambda: s.title() == "letter.txt")
        s.key("ctrl+End")
        s.type("typed before the kill")
        shown = s.shown_text()
        s.kill_program()
        path.write_text("someone else wrote this file\n")
        s.start_again()
        s.answer(0, [str(path), "changed on disk since", QUESTION])
        saved = s.workdir / "saved.txt"
        s.save_as(saved)
        self.assertEqual(vs.settled(lambda: saved.read_bytes() if saved.exists() else b"",
                                    lambda b: b == shown), shown)
        self.assertEqual(path.read_text(), "someone else wrote this file\n")

    # Fixed edit scripts, each ending in the record kind under test: the
    # journal's last records are read from its file to show that they are
    # that kind, with no whole-text snapshot after them, so the replay of
    # that record is what the recovered text rests on.
    SCRIPTS = [
        # name, steps, the kinds the journal ends with, a test of the last record
        ("delete of a selection with multi-byte characters",
         ["type:one ", "paste:déjà vu", "type: two", "keys:" + "shift+Left " * 8, "keys:Delete"],
         "D", lambda body: int.from_bytes(body[8:16], "little") > 8),
        ("undo of a typed run", ["type:one ", "paste:déjà", "type: two three", "keys:ctrl+z"],
         "D", None),
        ("redo", ["type:one ", "paste:ñandú", "keys:ctrl+z", "keys:ctrl+y"], "I",
         lambda body: "ñandú".encode() in body),
        ("replace over a selection", ["type:first second", "keys:" + "shift+Left " * 6,
                                      "type:X"], "DI", None),
        ("cut of a selection", ["type:kept", "keys:Return", "type:cut this ", "paste:ça",
                                "keys:shift+Home", "keys:ctrl+x"],
         "D", None),
        ("paste over two lines", ["type:before ", "paste:pasted é\nover two lines"], "I",
         lambda body: b"\n" in body),
        ("conversion", ["type:plain ", "paste:é", "convert"], "SF", None),
    ]

    @staticmethod
    def journal_records(state):
        """The kinds and bodies of the records in the one journal there."""
        names = [n for n in os.listdir(state) if n.startswith("edits-") and n.endswith(".journal")]
        assert len(names) == 1, names
        data = (state / names[0]).read_bytes()
        records, at = [], 0
        while at + 9 <= len(data):
            length, head = int.from_bytes(data[at:at + 4], "little"), 5
            if length == 0xFFFFFFFF:  # the length follows in 64 bits
                length, head = int.from_bytes(data[at + 4:at + 12], "little"), 13
            records.append((chr(data[at + head - 1]), data[at + head:at + head + length]))
            at += head + length + 4
        return records

    def run_step(self, s, step):
        kind, _, arg = step.partition(":")
        if kind == "type":
            s.type(arg, delay=15)
        elif kind == "paste":
            s.set_clipboard(arg)
            s.key("ctrl+v")
        elif kind == "keys":
            s.key(*arg.split())
        else:
            seen = len(s.prompts())
            s.key("alt+t", "v", "a")
            s.answer(seen, ["ANSI to OEM"])

    def test_each_record_kind_replays(self):
        for name, steps, kinds, last_ok in self.SCRIPTS:
            with self.subTest(script=name):
                s = self.session()
                state = s.home / ".local/state/vornemo"
                for step in steps:
                    self.run_step(s, step)
                shown = s.shown_text()
                records = self.journal_records(state)
                self.assertEqual("".join(k for k, _ in records[-len(kinds):]), kinds,
                                 [k for k, _ in records])
                if last_ok:
                    self.assertTrue(last_ok(records[-1][1]), records[-1])
                s.kill_program()
                s.start_again()
                s.answer(0, ["Untitled", QUESTION])
                self.assertEqual(s.shown_text(), shown)
                s.stop()

    def test_kill_while_typing(self):
        """Killed while keys still arrive: the text is the one before the
        typing plus the keys that were in when it died, never anything else."""
        rnd = random.Random(5)
        typed = "the quick brown fox jumps over the lazy dog " * 3
        for round_ in range(4):
            with self.subTest(round=round_):
                s = self.session(files={"letter.txt": ORIGINAL}, args=["letter.txt"])
                vs._wait_until("the file loaded", lambda: s.title() == "letter.txt")
                s.key("ctrl+End")
                before = s.shown_text()
                s.key("ctrl+End")  # the reading selected all
                typist = subprocess.Popen(
                    ["xdotool", "type", "--delay", "20", typed],
                    env=dict(os.environ, DISPLAY=s.display), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
                time.sleep(rnd.uniform(0.3, 2.0))
                s.kill_program()
                typist.kill()
                typist.wait()
                s.start_again()
                s.opening_done()
                if not s.prompts():
                    # Killed before a key reached the journal: nothing is
                    # offered, and no journal is left behind to offer later.
                    state = s.home / ".local/state/vornemo"
                    left = os.listdir(state) if state.exists() else []
                    self.assertEqual([n for n in left if n.startswith("edits-")], [])
                    s.stop()
                    continue
                s.answer(0, [QUESTION])
                got = s.shown_text()
                self.assertTrue(got.startswith(before), got)
                tail = got[len(before):].decode("utf-8")
                self.assertTrue(typed.startswith(tail) and tail, tail)
                s.stop()

    def large_file_session(self):
        """A session on a file too large for the journal to copy: the
        journal refers to the file."""
        big = "".join("line %06d of a large letter\r\n" % i for i in range(12000))
        s = self.session(files={"letter.txt": big}, args=["letter.txt"])
        vs._wait_until("the file loaded", lambda: s.title() == "letter.txt")
        return s, s.workdir / "letter.txt", big.encode()

    def recovered_bytes(self, s, name):
        saved = s.workdir / name
        s.save_as(saved)
        return vs.settled(lambda: saved.read_bytes() if saved.exists() else b"",
                          lambda b: len(b) > 0)

    def test_touched_large_file_is_still_the_base(self):
        s, path, big = self.large_file_session()
        s.key("ctrl+Home")
        s.type("typed first ")
        shown = s.shown_text()
        s.kill_program()
        # Another program saves the same bytes: only the time stamp changes.
        path.write_bytes(big)
        os.utime(path, (1000000, 1000000))
        s.start_again()
        box = s.answer(0, [str(path), QUESTION])
        self.assertNotIn("changed on disk", box["text"])
        self.assertEqual(self.recovered_bytes(s, "saved.txt"), shown)

    def test_changed_large_file_offers_the_changes_on_its_new_text(self):
        s, path, big = self.large_file_session()
        s.key("ctrl+Home")
        s.type("typed first ")
        self.assertEqual(s.shown_text()[:len("typed first line")], b"typed first line")
        s.kill_program()
        path.write_bytes(b"a new first line from elsewhere\r\n" + big)
        asked = ["changed on disk since", "12 of 12 changes fit", "Open the file with these changes?"]
        # Escape decides nothing: the journal stays and is offered again.
        s.start_again()
        s.answer(0, asked, key="Escape")
        s.kill_program()
        s.start_again()
        s.answer(0, asked)
        self.assertEqual(self.recovered_bytes(s, "saved.txt"),
                         b"typed first a new first line from elsewhere\r\n" + big)

    def test_removed_large_file_offers_the_typed_text(self):
        s, path, big = self.large_file_session()
        s.key("ctrl+Home")
        s.type("typed first")
        s.key("ctrl+End")
        s.type("and last")
        shown = s.shown_text()
        self.assertEqual((shown[:len("typed first")], shown[-len("and last"):]),
                         (b"typed first", b"and last"))
        s.kill_program()
        path.unlink()
        s.start_again()
        s.answer(0, ["has been removed since", "Open it as a new text?"])
        self.assertEqual(s.title(), "Untitled - Vornemo")
        text = self.recovered_bytes(s, "typed.txt").decode()
        lines = text.split("\r\n")
        self.assertIn("Typed into %s" % path, lines[0])
        self.assertEqual(lines[1:], ["typed first", "and last", ""])

    # A text in UTF-16 too large for the journal to copy: the recovery reads
    # the file again, in the encoding the journal's header names.
    WIDE = "".join("ligne %06d d'une grande lettre, déjà écrite\r\n" % i for i in range(9000))

    def recover_wide_file(self, data, mark, reopen_keys=None):
        """Starts on letter.txt holding data (after reopen_keys, File >
        Reopen with Encoding), types, kills, starts again and takes the
        recovered text: it is what was shown, the file was not taken for
        changed, and Save As writes it in UTF-16 LE after mark."""
        def write(s):
            (s.workdir / "letter.txt").write_bytes(data)
        s = self.session(prepare=write, args=["letter.txt"])
        path = s.workdir / "letter.txt"
        vs._wait_until("the file loaded", lambda: s.title() == "letter.txt")
        if reopen_keys:
            s.key(*reopen_keys)
        expected = self.WIDE.encode()
        self.assertEqual(vs.settled(s.shown_text, lambda b: b == expected), expected)
        s.key("ctrl+Home")
        s.type("typed first ")
        s.key("ctrl+End")
        s.type("and last")
        shown = s.shown_text()
        self.assertEqual(shown, b"typed first " + expected + b"and last")
        # The journal refers to the file: no copy of the text in it.
        kinds = [kind for kind, _ in self.journal_records(s.home / ".local/state/vornemo")]
        self.assertNotIn("S", kinds)
        s.kill_program()
        s.start_again()
        box = s.answer(0, [str(path), QUESTION])
        self.assertNotIn("changed on disk", box["text"])
        self.assertEqual(s.shown_text(), shown)
        self.assertEqual(path.read_bytes(), data)
        saved = s.workdir / "saved.txt"
        s.save_as(saved)
        expected_bytes = mark + shown.decode("utf-8").encode("utf-16-le")
        self.assertEqual(vs.settled(lambda: saved.read_bytes() if saved.exists() else b"",
                                    lambda b: b == expected_bytes), expected_bytes)

    def test_large_utf16_file_with_its_mark_recovers(self):
        self.recover_wide_file(b"\xff\xfe" + self.WIDE.encode("utf-16-le"), b"\xff\xfe")

    def test_large_file_reopened_as_utf16_recovers(self):
        # Without a mark the file reads as UTF-8 (its zero bytes are valid
        # there) until the user reopens it as UTF-16 LE.
        self.recover_wide_file(self.WIDE.encode("utf-16-le"), b"",
                               reopen_keys=["alt+f", "e", "l"])

    def test_kill_right_after_a_save_offers_nothing(self):
        for size in ("small", "large"):
            with self.subTest(size=size):
                if size == "small":
                    s = self.session(files={"letter.txt": ORIGINAL}, args=["letter.txt"])
                    path, old = s.workdir / "letter.txt", ORIGINAL.encode()
                    vs._wait_until("the file loaded", lambda: s.title() == "letter.txt")
                else:
                    s, path, old = self.large_file_session()
                for round_ in range(3):
                    s.key("ctrl+End")
                    s.type("saved %d" % round_)
                    shown = s.shown_text()
                    s.key("ctrl+s")
                    dialog = s.wait_for_window(r"^Save As$")
                    s.key("Return", window=dialog)
                    box = vs._wait_until("the overwrite question", lambda: next(
                        (w for w in s.find_windows(r"^Save As$") if w != dialog), None))
                    s.key("alt+y", window=box)
                    # Killed the moment the file holds the text.
                    vs._wait_until("the saved file", lambda: path.read_bytes() == shown,
                                   interval=0.001)
                    s.kill_program()
                    s.start_again()
                    s.opening_done()
                    self.assertEqual(s.prompts(), [])
                    self.assertEqual(os.listdir(s.home / ".local/state/vornemo"), [])
                    s.kill_program()
                    s.start_again(args=["letter.txt"])
                    vs._wait_until("the file loaded", lambda: s.title() == "letter.txt")
                s.stop()

    def test_strange_entries_in_the_state_folder_are_named(self):
        def leave_strange_entries(s):
            state = s.home / ".local/state/vornemo"
            state.mkdir(parents=True)
            os.mkfifo(state / "edits-pipe00.journal")
            (state / "edits-junk00.journal").write_bytes(b"random bytes, not a journal")
        s = self.session(prepare=leave_strange_entries)
        state = s.home / ".local/state/vornemo"
        # The pipe does not hold the start up: it is named and left.
        box = s.prompt_when(lambda box: "no regular file" in box["text"])
        self.assertIn(str(state / "edits-pipe00.journal"), box["text"])
        s.key("Return", window=s.wait_for_window(r"^Vornemo"))
        box = s.answer(1, [str(state / "edits-junk00.journal"), "cannot be read", "Delete them?"])
        self.assertEqual(sorted(os.listdir(state)), ["edits-pipe00.journal"])
        s.type("works")
        self.assertEqual(s.shown_text(), b"works")

    def test_no_removes_the_journal(self):
        s = self.session()
        s.type("unsaved words")
        self.assertEqual(s.shown_text(), b"unsaved words")
        s.kill_program()
        s.start_again()
        s.answer(0, ["Untitled", QUESTION], key="alt+n")
        # The No removes the journal: once it is gone, a kill changes nothing.
        state = s.home / ".local/state/vornemo"
        vs._wait_until("the journal to be removed", lambda: not [
            n for n in os.listdir(state) if n.startswith("edits-") and n.endswith(".journal")])
        s.kill_program()
        # Nothing is offered any more.
        s.start_again()
        self.assertEqual(s.type_into_fresh_window("z"), b"z")
        self.assertEqual([box for box in s.prompts() if box["title"] == "Confirm"], [])

    def test_unwritable_state_folder_is_told_in_the_hint_panel(self):
        def state_is_a_file(s):
            state = s.home / ".local" / "state"
            state.mkdir(parents=True)
            (state / "vornemo").write_text("a file where the folder should be")
        s = self.session(prepare=state_is_a_file)
        s.type("typed anyway")
        told = "Unsaved text not protected"
        hint = vs.settled(s.hint_panel_text, lambda text: told in text, same=True)
        self.assertIn(told, hint)
        # The program works as before.
        self.assertEqual(s.shown_text(), b"typed anyway")


if __name__ == "__main__":
    unittest.main()
