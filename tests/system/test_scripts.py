"""System test of text in right-to-left scripts in the Editor: a line of
only Hebrew and a line of only Arabic show, their glyphs in the order Qt
itself draws the same text, and End on such a line puts what is typed at
the line's end in the saved file."""

import os
import pathlib
import subprocess
import tempfile
import unittest

import vornemo_session as vs
from test_shell import SessionCase
from vornemo_session import regedit4

REFERENCE_TEXT = pathlib.Path(os.environ.get(
    "VORNEMO_REFERENCE_TEXT", vs.ROOT / "build" / "tests" / "system" / "reference_text"))
FAMILY, POINTS = "DejaVu Sans Mono", 20
PAPER = (0xFF, 0xF5, 0xC8)  # the stored background, a colour nothing else has
LATIN = "M" * 24
HEBREW = "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"  # shalom olam
ARABIC = "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"  # marhaban bil-alam
LINES = [LATIN, HEBREW, ARABIC, LATIN]


def dark(p):
    return sum(p) < 3 * 128


def editor_box(image, window):
    """(left, top, right, bottom) of the pixels of the stored paper colour
    inside the window: the Editor."""
    left, top, width, height = window
    xs, ys = [], []
    for y in range(top, top + height, 2):
        for x in range(left, left + width, 2):
            if image.pixel(x, y) == PAPER:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def ink_rows(image, box, x0, x1):
    """The rows of the box with dark pixels between x0 and x1."""
    return [y for y in range(box[1], box[3])
            if any(dark(image.pixel(x, y)) for x in range(x0, x1))]


def bands(rows):
    """Runs of consecutive rows as (first, last)."""
    runs = []
    for y in rows:
        if runs and y == runs[-1][1] + 1:
            runs[-1] = (runs[-1][0], y)
        else:
            runs.append((y, y))
    return runs


def profile(image, rows, x0, x1):
    """Dark pixels per column in the rows, trimmed to the inked columns."""
    counts = [sum(1 for y in range(rows[0], rows[1] + 1) if dark(image.pixel(x, y)))
              for x in range(x0, x1)]
    inked = [i for i, c in enumerate(counts) if c]
    return counts[inked[0]:inked[-1] + 1] if inked else []


def distance(a, b):
    """How unlike two column profiles are, 0 (alike) to 1, at the best of a
    few pixels' shift."""
    best = 1.0
    for shift in range(-3, 4):
        pairs = [(a[i] if 0 <= i < len(a) else 0, b[i - shift] if 0 <= i - shift < len(b) else 0)
                 for i in range(min(0, shift), max(len(a), len(b) + shift))]
        total = sum(x + y for x, y in pairs)
        if total:
            best = min(best, sum(abs(x - y) for x, y in pairs) / total)
    return best


class RightToLeft(SessionCase):
    def reference(self, s, text):
        """Qt's own drawing of the text in the Editor's font: the column
        profile of its capital rows (those of an "M" at its baseline)."""
        with tempfile.TemporaryDirectory(prefix="vornemo-reference-") as tmp:
            picture = pathlib.Path(tmp) / "line.ppm"
            subprocess.run([str(REFERENCE_TEXT), FAMILY, str(POINTS), text, str(picture)],
                           env=s.program_env(), check=True, timeout=vs.WAIT)
            line = vs.Image.from_ppm(picture.read_bytes())
            capital = vs.Image.from_ppm(picture.with_suffix(".M.ppm").read_bytes())
        box = (0, 0, line.width, line.height)
        rows = bands(ink_rows(capital, box, 0, capital.width))[0]
        return profile(line, rows, 0, line.width)

    def test_hebrew_and_arabic_lines_show_in_order_and_end_reaches_their_end(self):
        settings = regedit4(
            ("Font", ['"Name"="%s"' % FAMILY, '"Size"="%d"' % POINTS, '"Color"="0"']),
            ("Background Color", ['@="%d"' % (PAPER[0] | PAPER[1] << 8 | PAPER[2] << 16)]))
        text = "\n".join(LINES) + "\n"
        s = self.session(settings=settings, args=["scripts.txt"], files={"scripts.txt": text},
                         wait_for_main=False)
        s.main_window = s.wait_for_window(r"^scripts\.txt$")

        # The caret stands at the start of the first line: the columns that
        # find the Latin lines' capitals start well after it.
        def look():
            image = s.pixels()
            box = editor_box(image, s.geometry())
            if box is None:
                return None, None, []
            return image, box, bands(ink_rows(image, box, box[0] + 60, box[0] + 200))
        image, box, latin = vs.settled(look, lambda seen: len(seen[2]) >= 2)[:3]
        s.screenshot(vs.ARTIFACTS / "scripts.png")
        self.assertIsNotNone(box, "the Editor's paper is not on the screen")
        # The first and the last line are the same Latin capitals: their
        # distance is three lines.
        first, last = latin[0], latin[-1]
        self.assertEqual(first[1] - first[0], last[1] - last[0])
        pitch = (last[0] - first[0]) / 3
        self.assertGreater(pitch, POINTS)

        for number, line in ((2, HEBREW), (3, ARABIC)):
            with self.subTest(line=number):
                shift = round((number - 1) * pitch)
                rows = (first[0] + shift, first[1] + shift)
                shown = profile(image, rows, box[0], box[2])
                right = self.reference(s, line)
                # In the order of its characters from the left, as Qt draws
                # it when told to: the glyphs of a wrong order.
                wrong = self.reference(s, "\u202d" + line)
                self.assertTrue(shown, "line %d is blank" % number)
                self.assertGreater(sum(shown), sum(right) // 2, "line %d is nearly blank" % number)
                self.assertLess(abs(len(shown) - len(right)), 4)
                self.assertLess(distance(shown, right), 0.15)
                self.assertLess(distance(shown, right), distance(shown, wrong))

        # End on each of the two lines, a letter typed there, saved over the file.
        s.key("ctrl+Home", "Down", "End")
        s.x("xdotool", "type", "--clearmodifiers", "h")
        s.key("Down", "End")
        s.x("xdotool", "type", "--clearmodifiers", "a")
        self.save_over_the_file(s)
        expected = "\n".join([LATIN, HEBREW + "h", ARABIC + "a", LATIN]) + "\n"
        path = s.workdir / "scripts.txt"
        saved = vs.settled(lambda: path.read_text(encoding="utf-8"), lambda t: t == expected)
        self.assertEqual(saved, expected)


if __name__ == "__main__":
    unittest.main()
