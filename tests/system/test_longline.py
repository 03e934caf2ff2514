"""System test of a file that is one 5 MB line, with word wrap off and on:
Home, Find of a word in its middle and of its last word, End, letters typed
and erased at each place, and the line saved back byte-exact with those
letters; the line laid out by multiplying the fixed-pitch font's one
advance, not measured segment by segment (the patched QScintilla counts the
characters it measures by multiplying on its logging category
qscintilla.measure: the font's printable ASCII once per layout, never the
line's millions)."""

import random
import re
import unittest

import vornemo_session as vs
from test_shell import SessionCase

WORDS = "lorem ipsum dolor sit amet quick brown fox jumps over lazy dog".split()


def words(seed, size):
    rnd = random.Random(seed)
    out, length = [], 0
    while length < size:
        word = rnd.choice(WORDS) + " "
        out.append(word)
        length += len(word)
    return "".join(out)


# Two halves of words the search cannot find, "narwhal" between them, the
# line ending in "walrus".
FIRST, SECOND = words(1, 2_500_000), words(2, 2_500_000)
LINE = FIRST + "narwhal " + SECOND + "walrus"


def measured_by_multiplying(s):
    """How many characters the Editor has measured by multiplying the
    font's one advance, as the program last told (at each doubling)."""
    told = re.findall(r"^qscintilla\.measure: (\d+) characters", s.program_output(), re.M)
    return max((int(n) for n in told), default=0)


class LongLine(SessionCase):
    def find(self, s, word):
        s.key("ctrl+f")
        dialog = s.wait_for_window(r"^Find$")
        s.type(word, window=dialog)
        s.key("alt+o", window=dialog)
        s.wait_for_no_window(r"^Find$")
        s.focus()
        # The found word is selected; Right puts the caret after it.
        s.key("Right")

    def test_keys_find_and_save_along_a_5_mb_line(self):
        s = self.session(args=["line.txt"], files={"line.txt": LINE}, wait_for_main=False,
                         env={"QT_LOGGING_RULES": vs.LOGGING_RULES + ";qscintilla.measure.debug=true"})
        s.main_window = s.wait_for_window(r"^line\.txt$")
        s.key("ctrl+Home")
        s.x("xdotool", "type", "--clearmodifiers", "H")
        self.find(s, "narwhal")
        s.x("xdotool", "type", "--clearmodifiers", "M")
        self.find(s, "walrus")
        s.x("xdotool", "type", "--clearmodifiers", "W")
        s.key("ctrl+Home", "End")
        s.x("xdotool", "type", "--clearmodifiers", "E")

        self.save_over_the_file(s)
        expected = ("H" + FIRST + "narwhalM " + SECOND + "walrusWE").encode()
        path = s.workdir / "line.txt"
        saved = vs.settled(path.read_bytes, lambda data: data == expected)
        s.screenshot(vs.ARTIFACTS / "longline.png")
        # The font was measured by multiplying; the line, laid out again on
        # each edit, was not measured at all.
        measured = measured_by_multiplying(s)
        self.assertGreater(measured, 0)
        self.assertLess(measured, len(LINE))
        self.assert_same_line(saved, expected)

    def test_keys_along_a_wrapped_5_mb_line(self):
        s = self.session(args=["line.txt"], files={"line.txt": LINE}, wait_for_main=False)
        s.main_window = s.wait_for_window(r"^line\.txt$")
        s.key("alt+t", "Right", "w")  # Format > Word Wrap
        s.key("ctrl+End")
        s.x("xdotool", "type", "--clearmodifiers", "E")
        self.find(s, "narwhal")
        s.x("xdotool", "type", "--clearmodifiers", "MO")
        s.key("BackSpace", "BackSpace")
        s.x("xdotool", "type", "--clearmodifiers", "N")
        s.key("ctrl+Home")
        s.x("xdotool", "type", "--clearmodifiers", "H")

        self.save_over_the_file(s)
        expected = ("H" + FIRST + "narwhalN " + SECOND + "walrusE").encode()
        saved = vs.settled((s.workdir / "line.txt").read_bytes, lambda data: data == expected)
        s.screenshot(vs.ARTIFACTS / "longline-wrapped.png")
        self.assert_same_line(saved, expected)

    def assert_same_line(self, saved, expected):
        self.assertEqual(len(saved), len(expected))
        self.assertTrue(saved == expected, "the saved line differs from offset %d" %
                        next((i for i, (a, b) in enumerate(zip(saved, expected)) if a != b),
                             min(len(saved), len(expected))))


if __name__ == "__main__":
    unittest.main()
