"""A power cut loses at most the last seconds of typing: the real program
runs under strace, which notes each write to the edit journal and each
fdatasync of it with its time and thread, while xdotool types into the
window. After the last key the journal is synced within two seconds; while
typing goes on, at least every five seconds; and never by the window's own
thread, so that no key waits for the disk."""

import os
import pathlib
import re
import shutil
import sys
import unittest

import vornemo_session as vs

# What a thread woken at its due time may lose on a loaded machine, on top
# of the program's own bounds.
SLACK = 0.75
AFTER_THE_LAST_KEY = 2.0
WHILE_TYPING = 5.0

JOURNAL = re.compile(r"/edits-[a-z0-9]+\.journal(-new)?$")
# "TID SECONDS call(FD</path>, ..." with the rest of the line; a call that
# another thread interrupted goes on in a "<... call resumed>" line.
ENTRY = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(\w+)\((\d+)<([^>]*)>(.*)$")
RESUMED = re.compile(r"^(\d+)\s+\d+\.\d+\s+<\.\.\. (\w+) resumed>(.*)$")
DURATION = re.compile(r"<(\d+\.\d+)>\s*$")


class TracedSession(vs.VornemoSession):
    """The program under strace -f, which writes the journal's writes and
    syncs of every thread, with their times, to a file."""

    def program_command(self):
        self.trace = pathlib.Path(self._tmp.name) / "strace.txt"
        return ["strace", "-f", "-qq", "--seccomp-bpf", "-ttt", "-T", "-y", "-e", "signal=none",
                "-e", "trace=write,writev,pwrite64,fdatasync,fsync", "-o", str(self.trace)] + \
            super().program_command()

    def program_pid(self):
        """The program's process (strace's child): its main thread, the
        window's, has the same number."""
        children = pathlib.Path("/proc/%d/task/%d/children" % (self.proc.pid, self.proc.pid))
        return int(vs._wait_until("the program under strace",
                                  lambda: children.read_text().split()[:1])[0])

    def journal_calls(self):
        """The finished calls on the journal, in order, as dicts: kind
        ("write" or "sync"), thread, start and end in seconds."""
        calls, open_calls = [], {}
        text = self.trace.read_text(errors="replace") if self.trace.exists() else ""
        for line in text.splitlines():
            entry = ENTRY.match(line)
            if entry:
                tid, start, name, _, path, rest = entry.groups()
                if not JOURNAL.search(path):
                    continue
                call = {"kind": "sync" if name in ("fdatasync", "fsync") else "write",
                        "thread": int(tid), "start": float(start)}
                if rest.endswith("<unfinished ...>"):
                    open_calls[tid, name] = call
                    continue
            else:
                resumed = RESUMED.match(line)
                if not resumed or (resumed.group(1), resumed.group(2)) not in open_calls:
                    continue
                call = open_calls.pop((resumed.group(1), resumed.group(2)))
                rest = resumed.group(3)
            took = DURATION.search(rest)
            if took:
                call["end"] = call["start"] + float(took.group(1))
                calls.append(call)
        return sorted(calls, key=lambda call: call["start"])

    def journal_text(self):
        """The text the one journal of the state folder ends with, replayed
        from its records (an Untitled text: inserts and deletes)."""
        state = self.home / ".local/state/vornemo"
        names = [n for n in os.listdir(state) if n.startswith("edits-")] if state.exists() else []
        if len(names) != 1:
            return None
        data, text, at = (state / names[0]).read_bytes(), bytearray(), 0
        while at + 9 <= len(data):
            length = int.from_bytes(data[at:at + 4], "little")
            kind, body = chr(data[at + 4]), data[at + 5:at + 5 + length]
            position = int.from_bytes(body[:8], "little")
            if kind == "I":
                text[position:position] = body[8:]
            elif kind == "D":
                del text[position:position + int.from_bytes(body[8:16], "little")]
            elif kind == "S":
                text = bytearray(body)
            at += 9 + length
        return bytes(text)


def synced_after(calls, write):
    """The first sync that began after the write was done, if one ended."""
    return next((c for c in calls if c["kind"] == "sync" and c["start"] >= write["end"]), None)


class JournalReachesTheDisk(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()
        if not shutil.which("strace"):
            raise vs.SessionError("strace is missing (run scripts/install-deps)")

    def typed(self, text, delay_ms):
        """A fresh program on Untitled, text typed into it with real keys;
        the journal's calls once the journal holds the text and a sync
        followed its last write."""
        s = TracedSession()
        self.addCleanup(s.stop)
        s.start()
        pid = s.program_pid()
        # A window just shown may give its Editor the focus only after the
        # first key, which then goes nowhere: the first key again until the
        # journal has it.
        for _ in range(5):
            s.focus()
            s.x("xdotool", "type", "--clearmodifiers", text[0])
            try:
                vs._wait_until("the first key in the journal", s.journal_text, timeout=10)
                break
            except vs.SessionError:
                pass
        self.assertEqual(s.journal_text(), text[:1].encode())
        s.x("xdotool", "type", "--clearmodifiers", "--delay", str(delay_ms), text[1:],
            timeout=vs.WAIT + len(text) * delay_ms / 1000)
        vs._wait_until("the typed text in the journal", lambda: s.journal_text() == text.encode())

        def synced():
            calls = s.journal_calls()
            writes = [c for c in calls if c["kind"] == "write"]
            return calls if writes and synced_after(calls, writes[-1]) else None
        try:
            calls = vs._wait_until("a sync after the last write", synced)
        except vs.SessionError:
            self.fail("no sync of the journal within %d s of the last key" % vs.WAIT)
        writes = [c for c in calls if c["kind"] == "write"]
        syncs = [c for c in calls if c["kind"] == "sync"]
        # Records are written by the window's thread, and synced by another.
        self.assertEqual({c["thread"] for c in writes}, {pid})
        self.assertNotIn(pid, {c["thread"] for c in syncs})
        # How long each record waited to be on disk.
        waits = [synced_after(calls, w)["end"] - w["end"] for w in writes]
        sys.stderr.write("%d records in %.1f s, %d syncs; longest from a write to its sync's end "
                         "%.3f s, after the last key %.3f s\n"
                         % (len(writes), writes[-1]["end"] - writes[0]["start"], len(syncs),
                            max(waits), waits[-1]))
        return writes, syncs, waits

    def test_a_pause_in_typing_syncs_within_two_seconds(self):
        _, _, waits = self.typed("a few words", 40)
        self.assertLessEqual(waits[-1], AFTER_THE_LAST_KEY + SLACK, waits)

    def test_steady_typing_syncs_at_least_every_five_seconds(self):
        # About twelve seconds of keys, a tenth of a second apart (xdotool waits
        # half its delay after a press, half after the release): never a
        # pause of two seconds.
        writes, syncs, waits = self.typed("steady typing goes on and on " * 4, 200)
        self.assertGreater(writes[-1]["start"] - writes[0]["start"], 10)
        self.assertLessEqual(max(waits), WHILE_TYPING + SLACK, waits)
        # Synced while the keys still came, not only after them.
        self.assertGreaterEqual(len([s for s in syncs if s["end"] < writes[-1]["start"]]), 2)


if __name__ == "__main__":
    unittest.main()
