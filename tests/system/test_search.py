"""System tests of Go to Line, Highlight All and the zoom keys on the real
window: the caret read through the accessibility bus after Go to Line by
its key and its menu item; Highlight All's count against grep's and its
marks on the screen as the view moves, and on occurrences that overlap
the count and the characters marked as Find Next steps through them; the
drawn width of a line as the zoom keys change it, on a layout where + needs
Shift and on one where = does."""

import re
import subprocess
import unittest

import vornemo_session as vs
from test_shell import SessionCase

LINES = ["line %d of the text" % n for n in range(1, 301)]
NUMBERED = "\r\n".join(LINES) + "\r\n"
GO_TO_LINE = r"^Go to Line$"
FIND = r"^Find$"


def line_start(line):
    """The caret's offset at the start of a line of NUMBERED (counted from
    1), in characters: a CR LF counts two."""
    return sum(len(text) + 2 for text in LINES[:line - 1])


def amber(pixel):
    """A pixel of Highlight All's amber box (drawn half through over the
    white paper, or as its outline): much red, some green, little blue."""
    r, g, b = pixel
    return r > 200 and 140 < g < 225 and b < 170 and r - b > 70


class SearchCase(SessionCase):
    def editor_area(self, s):
        left, top, width, height = s.geometry()
        # Below the menu bar, above the status bar, inside the scroll bar.
        return left + 4, top + 30, left + width - 24, top + height - 30

    def amber_pixels(self, s):
        x0, y0, x1, y1 = self.editor_area(s)
        image = s.pixels()
        return sum(1 for y in range(y0, y1, 2) for x in range(x0, x1, 2)
                   if amber(image.pixel(x, y)))

    def find(self, s, text, whole_words=False):
        """Find by its key: the search text typed afresh, Whole Words Only
        ticked or not (Tab goes from the field to it), OK by Alt+O."""
        s.key("ctrl+f")
        box = s.wait_for_window(FIND)
        s.key("ctrl+a", window=box)
        s.x("xdotool", "type", "--delay", "20", text)
        if whole_words:
            s.x("xdotool", "key", "Tab", "space")
        s.key("alt+o", window=box)
        s.wait_for_no_window(FIND)


class GoToLine(SearchCase):
    def test_go_to_line_by_its_key_and_menu_item(self):
        s = self.session(args=["lines.txt"], files={"lines.txt": NUMBERED}, accessible=True,
                         wait_for_main=False)
        s.main_window = s.wait_for_window(r"^lines\.txt$")
        s.wait_for_editor()
        self.assertEqual(s.editor_text_when(NUMBERED), NUMBERED)

        # Ctrl+G: the box shows the caret's line and the number of lines,
        # the field filled with the line, selected: typing replaces it.
        seen = len(s.prompts())
        s.key("ctrl+g")
        box = s.wait_for_window(GO_TO_LINE)
        report = s.prompt_when(lambda box: box["kind"] == "InputBox", after=seen)
        self.assertEqual(report["text"], "Line number:\nThe caret is on line 1 of 301.")
        shown = s.text_when_shown(box, "Line number:", "of 301")
        s.screenshot(vs.ARTIFACTS / "go_to_line.png", window=box)
        self.assertIn("The caret is on line 1 of 301.", shown)
        s.type("250", window=box, delay=20)
        s.key("Return", window=box)
        s.wait_for_no_window(GO_TO_LINE)
        state = s.editor_when(lambda state: state["caret"] == line_start(250))
        self.assertEqual(state["caret"], line_start(250))
        self.assertEqual(state["selections"], [])
        # The line is in view: its first letter has a box inside the window.
        left, top, width, height = s.geometry()
        extents = s.character_extents(line_start(250))
        self.assertTrue(extents and top <= extents[1] < top + height, extents)

        # By the menu: past the end is the last line (the empty one after
        # the last line break); the box knew the caret's line.
        seen = len(s.prompts())
        s.key("alt+s", "g")
        box = s.wait_for_window(GO_TO_LINE)
        report = s.prompt_when(lambda box: box["kind"] == "InputBox", after=seen)
        self.assertEqual(report["text"], "Line number:\nThe caret is on line 250 of 301.")
        s.type("9999", window=box, delay=20)
        s.key("Return", window=box)
        s.wait_for_no_window(GO_TO_LINE)
        state = s.editor_when(lambda state: state["caret"] == len(NUMBERED))
        self.assertEqual(state["caret"], len(NUMBERED))

        # Not a number: the caret stays on the last line, as the next box
        # tells (it is worked out after the first box's answer). Then a
        # line, and a letter typed there lands at its start.
        s.key("ctrl+g")
        box = s.wait_for_window(GO_TO_LINE)
        s.type("seven", window=box, delay=20)
        s.key("Return", window=box)
        s.wait_for_no_window(GO_TO_LINE)
        seen = len(s.prompts())
        s.key("ctrl+g")
        box = s.wait_for_window(GO_TO_LINE)
        report = s.prompt_when(lambda box: box["kind"] == "InputBox", after=seen)
        self.assertEqual(report["text"], "Line number:\nThe caret is on line 301 of 301.")
        state = s.editor_when(lambda state: state["caret"] == len(NUMBERED))
        self.assertEqual(state["caret"], len(NUMBERED))
        s.type("7", window=box, delay=20)
        s.key("Return", window=box)
        s.wait_for_no_window(GO_TO_LINE)
        s.type("Q", delay=20)
        typed = "\r\n".join(LINES[:6] + ["Q" + LINES[6]] + LINES[7:]) + "\r\n"
        self.assertEqual(s.editor_text_when(typed), typed)


class HighlightAll(SearchCase):
    # Occurrences in many forms, some inside other words; further down,
    # below the first screen, more of them.
    TEXT = ("A word, a Word and a WORD.\r\nwords, swordfish, password\r\n"
            + "filler line without it\r\n" * 80
            + "the last word here, and word_ and word2\r\n")

    def grep_count(self, s, *options):
        out = subprocess.run(["grep", "-o", *options, "word", str(s.workdir / "words.txt")],
                             capture_output=True, text=True).stdout
        return len(out.splitlines())

    def highlight(self, s, keys):
        seen = len(s.prompts())
        s.key(*keys)
        box = s.prompt_when(lambda box: box["kind"] == "MessageBox", after=seen)
        window = s.wait_for_window(r"^%s$" % re.escape(vs.APP_TITLE))
        return box, window

    def close_box(self, s, window):
        s.key("Return", window=window)
        s.wait_for_no_window(r"^%s$" % re.escape(vs.APP_TITLE))

    def test_count_agrees_with_grep_and_marks_follow_the_view(self):
        s = self.session(args=["words.txt"], files={"words.txt": self.TEXT}, accessible=True,
                         wait_for_main=False)
        s.main_window = s.wait_for_window(r"^words\.txt$")
        s.wait_for_editor()
        self.assertEqual(s.editor_text_when(self.TEXT), self.TEXT)

        # Before any Find: the box says what to do, and nothing is marked.
        box, window = self.highlight(s, ["ctrl+shift+h"])
        self.assertEqual(box["text"],
                         "Nothing to highlight yet: search for a text with Find (Ctrl+F) first.")
        self.close_box(s, window)
        self.assertEqual(self.amber_pixels(s), 0)

        # Find "word", case ignored: as many as grep -o -i finds.
        self.find(s, "word")
        box, window = self.highlight(s, ["ctrl+shift+h"])
        expected = self.grep_count(s, "-i")
        self.assertEqual(expected, 9)
        self.assertEqual(box["text"], '%d occurrences of "word"' % expected)
        self.close_box(s, window)
        s.key("ctrl+Home")
        marked = vs.settled(lambda: self.amber_pixels(s), lambda n: n > 0)
        s.screenshot(vs.ARTIFACTS / "highlight_all.png")
        self.assertGreater(marked, 0)

        # Scrolled to the end: the lines there are marked as they come.
        s.key("ctrl+End")
        marked = vs.settled(lambda: self.amber_pixels(s), lambda n: n > 0)
        s.screenshot(vs.ARTIFACTS / "highlight_all_end.png")
        self.assertGreater(marked, 0)

        # Typing clears the marks.
        s.x("xdotool", "type", "--delay", "20", "x")
        self.assertEqual(vs.settled(lambda: self.amber_pixels(s), lambda n: n == 0), 0)

        # Whole words, by the menu: as many as grep -o -i -w finds.
        self.find(s, "word", whole_words=True)
        box, window = self.highlight(s, ["alt+s", "h"])
        expected = self.grep_count(s, "-i", "-w")
        self.assertEqual(expected, 4)
        self.assertEqual(box["text"], '%d occurrences of "word"' % expected)
        self.close_box(s, window)
        s.key("ctrl+Home")
        self.assertGreater(vs.settled(lambda: self.amber_pixels(s), lambda n: n > 0), 0)

        # A new Find clears them.
        self.find(s, "filler")
        self.assertEqual(vs.settled(lambda: self.amber_pixels(s), lambda n: n == 0), 0)

    def marked_characters(self, s, count):
        """Which of the first count characters of the text have Highlight
        All's box under them: amber inside the character's box on the
        screen, away from its edges (a box's outline may reach a pixel into
        the next character)."""
        image = s.pixels()
        marked = []
        for offset in range(count):
            x, y, width, height = s.character_extents(offset)
            inside = [image.pixel(px, py) for py in range(y + 2, y + height - 2)
                      for px in range(x + 2, x + width - 2)]
            if any(amber(pixel) for pixel in inside):
                marked.append(offset)
        return marked

    def test_overlapping_occurrences_count_and_mark_as_find_next_meets_them(self):
        """"aa" in "aaaaa": Find Next meets it at 0 and 2, each step going
        on after the last occurrence, so the count and the marks are those
        steps', not every place where "aa" begins."""
        line = "aaaaa baab aa"
        text = line + "\r\nend\r\n"
        s = self.session(args=["aa.txt"], files={"aa.txt": text}, accessible=True,
                         wait_for_main=False)
        s.main_window = s.wait_for_window(r"^aa\.txt$")
        s.wait_for_editor()
        self.assertEqual(s.editor_text_when(text), text)
        self.find(s, "aa")
        box, window = self.highlight(s, ["ctrl+shift+h"])
        self.assertEqual(box["text"], '4 occurrences of "aa"')
        self.close_box(s, window)

        # Nothing selected (a selection is drawn over the marks), the caret
        # on the last line.
        s.key("ctrl+End")
        self.assertEqual(s.editor_when(lambda state: state["caret"] == len(text))["caret"],
                         len(text))
        steps = [[0, 2], [2, 4], [7, 9], [11, 13]]
        under = sorted(set(i for start, end in steps for i in range(start, end)))
        marked = vs.settled(lambda: self.marked_characters(s, len(line)),
                            lambda marked: marked == under, same=True)
        s.screenshot(vs.ARTIFACTS / "highlight_all_overlapping.png")
        self.assertEqual(marked, under)

        # The steps of Find Next from the start: the same four, then none.
        s.key("ctrl+Home")
        for selection in steps:
            s.key("F3")
            state = s.editor_when(lambda state: state["selections"] == [selection])
            self.assertEqual(state["selections"], [selection])
        seen = len(s.prompts())
        s.key("F3")
        box = s.prompt_when(lambda box: box["kind"] == "MessageBox", after=seen)
        self.assertEqual(box["text"], '"aa" Not Found!')
        self.close_box(s, s.wait_for_window(r"^%s$" % re.escape(vs.APP_TITLE)))


class ZoomKeys(SearchCase):
    def text_width(self, s):
        """How far right the text is drawn: the last column of dark pixels
        in the Editor (the caret blinks at the left, on the empty line)."""
        x0, y0, x1, y1 = self.editor_area(s)
        image = s.pixels()
        right = 0
        for y in range(y0, y1):
            for x in range(x1 - 1, max(x0, right), -1):
                if sum(image.pixel(x, y)) < 200:
                    right = x
                    break
        return right - x0

    def width_after(self, s, key, accept):
        s.key(key)
        return vs.settled(lambda: self.text_width(s), accept, same=True)

    def test_zoom_keys_change_the_drawn_width_and_ctrl_0_brings_it_back(self):
        TEXT = "W" * 30 + "\r\n"
        s = self.session(args=["w.txt"], files={"w.txt": TEXT}, accessible=True,
                         wait_for_main=False)
        s.main_window = s.wait_for_window(r"^w\.txt$")
        s.wait_for_editor()
        stored = s.settings_text()
        s.key("ctrl+End")
        plain = vs.settled(lambda: self.text_width(s), lambda w: w > 0, same=True)
        s.screenshot(vs.ARTIFACTS / "zoom_plain.png")

        layouts = [
            # + needs Shift (on the = key) here, = has its own key.
            ("us", ["ctrl+plus", "ctrl+equal", "ctrl+KP_Add"]),
            # + has its own key here, = needs Shift (on the 0 key).
            ("de", ["ctrl+plus", "ctrl+equal", "ctrl+KP_Add"]),
        ]
        for layout, larger_keys in layouts:
            s.x("setxkbmap", "-layout", layout)
            for key in larger_keys:
                with self.subTest(layout=layout, key=key):
                    larger = self.width_after(s, key, lambda w: w > plain)
                    if key == "ctrl+plus":
                        s.screenshot(vs.ARTIFACTS / ("zoom_larger_%s.png" % layout))
                    self.assertGreater(larger, plain)
                    # A second step larger still, one back down, and Ctrl+0
                    # the stored font's size again.
                    twice = self.width_after(s, key, lambda w: w > larger)
                    self.assertGreater(twice, larger)
                    self.assertEqual(self.width_after(s, "ctrl+minus", lambda w: w == larger),
                                     larger)
                    self.assertEqual(self.width_after(s, "ctrl+0", lambda w: w == plain), plain)
            with self.subTest(layout=layout, key="ctrl+KP_Subtract"):
                smaller = self.width_after(s, "ctrl+KP_Subtract", lambda w: w < plain)
                self.assertLess(smaller, plain)
                self.assertEqual(self.width_after(s, "ctrl+0", lambda w: w == plain), plain)
        # Nothing was typed and nothing stored.
        s.x("setxkbmap", "-layout", "us")
        self.assertEqual(s.editor_text_when(TEXT), TEXT)
        self.assertEqual(s.settings_text(), stored)

if __name__ == "__main__":
    unittest.main()
