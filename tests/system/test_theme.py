"""System test of the program on a light and a dark desktop at scale 1 and 2.

The desktop's theme reaches the program the way it does on a GNOME desktop:
through Qt's GTK platform theme with GTK's Adwaita theme, light or dark. One
session per theme and scale opens a menu with checked items and each of the
program's dialogs by keys (the spell checker by its tool button, which has
no key) and keeps a screenshot of each in the
artifacts folder (theme/<theme>-<scale>x-<what>.png) for people to look at,
and checks that the Editor's text reads well on its paper: dark on light in
the light theme, light on dark in the dark one.

Each picture is also measured: every window has painted, and the contrast
(as the Web Content Accessibility Guidelines define it) between a window's
background and the strongest colour drawn on it is high enough for text
(4.5) in the dialogs, the About box and the information window, and for a
mark (3) where the Format menu marks its checked items."""

import collections
import os
import subprocess
import unittest

import vornemo_session as vs
from test_shell import SessionCase, parse_reg
from vornemo_session import regedit4

THEMES = {"light": "Adwaita", "dark": "Adwaita:dark"}
SHOTS = vs.ARTIFACTS / "theme"
# The tool bar shows its glyphs; the Format menu has three checked items.
SETTINGS = regedit4(("ToolBar", ['@="1"']), ("Backup", ['@="1"']), ("WordWrap", ['@="1"']))
LINE = "The quick brown fox jumps over the lazy dog"
# The spell-check button in the main window at its first size, at scale 1.
CHECK_BUTTON = (559, 34)
# Least contrasts: of text on its background, and of a mark that is no text.
TEXT_CONTRAST = 4.5
MARK_CONTRAST = 3.0
# Where the About box shows its lines of text at scale 1, as (left, top,
# width, height); the form lays them out there. Each line has colours of
# its own, so each is measured by itself.
ABOUT_LINES = {
    "version": (160, 80, 76, 19),
    "e-mail link": (136, 112, 104, 16),
    "project link": (128, 136, 115, 16),
    "makers": (48, 176, 270, 16),
}
# Where the About box's "General information" button shows its picture at scale 1.
ABOUT_GLYPH = (166, 220, 20, 17)
# The information window's text field at scale 1.
INFO_TEXT = (8, 8, 441, 265)
# The rows of tool-bar buttons in the main window at its first size, at scale 1, as (top,
# height) of the band their pictures are drawn in.
TOOL_ROWS = ((26, 18), (48, 20))


def luminance(rgb):
    def channel(v):
        x = v / 255
        return x / 12.92 if x <= 0.03928 else ((x + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    """The contrast ratio of two colours, from 1 (the same) to 21."""
    dark, light = sorted((luminance(a), luminance(b)))
    return (light + 0.05) / (dark + 0.05)


def colour_counts(image, box=None, scale=1):
    """How often each colour occurs in the image, or in the part box
    (left, top, width, height at scale 1) of it."""
    left, top, width, height = [v * scale for v in box] if box else \
        (0, 0, image.width, image.height)
    counts = collections.Counter()
    for y in range(top, min(top + height, image.height)):
        row = image.data[(y * image.width + left) * 3:(y * image.width + left + width) * 3]
        counts.update(zip(row[0::3], row[1::3], row[2::3]))
    return counts


def strongest_ink(counts, least=12):
    """The commonest colour (the background), the colour of at least least
    pixels that stands out most from it, and their contrast. A glyph's
    stems are drawn in its full colour; the edges are blends."""
    paper = counts.most_common(1)[0][0]
    inks = [c for c, n in counts.items() if n >= least] or [paper]
    ink = max(inks, key=lambda c: contrast(c, paper))
    return paper, ink, contrast(paper, ink)


class Screen:
    """Sets the size of the sessions' X screen while it is entered: at scale
    2 the program's windows need twice the room."""

    def __init__(self, width, height):
        self.size = (width, height)

    def __enter__(self):
        self.saved = (vs.SCREEN_WIDTH, vs.SCREEN_HEIGHT)
        vs.SCREEN_WIDTH, vs.SCREEN_HEIGHT = self.size

    def __exit__(self, *exc):
        vs.SCREEN_WIDTH, vs.SCREEN_HEIGHT = self.saved
        return False


def window_image(s, window):
    env = dict(os.environ, DISPLAY=s.display)
    data = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=env,
                          capture_output=True, timeout=vs.WAIT, check=True).stdout
    return vs.Image.from_ppm(data)


def painted(image):
    """More than a few colours: the window has drawn its contents."""
    return len(set(image.data[i:i + 3] for i in range(0, len(image.data), 3 * 97))) > 4


def visible_windows(s):
    out = s.x("xdotool", "search", "--onlyvisible", "--classname", "vornemo", check=False)
    return {int(w) for w in out.split()}


def wait_painted(s, window):
    """The window's picture once two reads agree and show its contents; a
    window that has not painted by the deadline fails the test. A window
    unmapped between finding it and reading it reads as unpainted."""
    def read():
        try:
            image = window_image(s, window)
            return image.width, image.height, image.data
        except subprocess.CalledProcessError:
            return 0, 0, b""
    width, height, data = vs.settled(read, lambda seen: painted(vs.Image(1, 1, seen[2])),
                                     same=True)
    if not painted(vs.Image(1, 1, data)):
        raise AssertionError("window %d did not paint its contents" % window)
    return vs.Image(width, height, data)


class Themes(SessionCase):
    def shot(self, s, theme, scale, what, window="root"):
        s.screenshot(SHOTS / ("%s-%dx-%s.png" % (theme, scale, what)), window=window)

    def assert_readable(self, image, what, box=None, scale=1, least=TEXT_CONTRAST):
        paper, ink, ratio = strongest_ink(colour_counts(image, box, scale))
        self.assertGreaterEqual(ratio, least, "%s: %s on %s" % (what, ink, paper))

    def assert_checked_items_marked(self, image, scale):
        """The Format menu's checked items (BackUp, Word Wrap and Select
        Toolbar, in the lower half) have a frame round their 16-pixel
        picture: in the picture column, upright lines of one colour taller
        than any picture. The frame must stand out from the menu's
        background."""
        paper = colour_counts(image).most_common(1)[0][0]
        column = image.width * 14 // 100
        tallest = {}
        for x in range(column):
            run, last = 0, None
            for y in range(image.height * 40 // 100, image.height * 85 // 100):
                colour = image.pixel(x, y)
                run = run + 1 if colour == last else 1
                last = colour
                if colour != paper:
                    tallest[colour] = max(tallest.get(colour, 0), run)
        frames = [c for c, n in tallest.items() if n >= 18 * scale]
        self.assertTrue(frames, "the checked items have no frame")
        best = max(frames, key=lambda c: contrast(c, paper))
        self.assertGreaterEqual(contrast(best, paper), MARK_CONTRAST,
                                "checked-item frame %s on %s" % (best, paper))

    def assert_tool_glyphs_stand_out(self, image, scale):
        """Each picture of the tool bar stands out from the bar as a mark
        must. A picture is a run of columns of the button rows that differ
        from the bar; runs narrower than a picture's stem are the etched
        separators and the bar's handle, which are meant to be faint."""
        glyphs = 0
        for top, height in TOOL_ROWS:
            box = (0, top, image.width // scale, height)
            paper = colour_counts(image, box, scale).most_common(1)[0][0]
            ys = range(top * scale, (top + height) * scale)
            inked = [any(image.pixel(x, y) != paper for y in ys) for x in range(image.width)]
            x = 0
            while x < image.width:
                if not inked[x]:
                    x += 1
                    continue
                start = x
                while x < image.width and inked[x]:
                    x += 1
                if x - start < 6 * scale:
                    continue
                counts = collections.Counter(image.pixel(cx, y) for cx in range(start, x)
                                             for y in ys)
                inks = [c for c, n in counts.items() if n >= 4 * scale * scale and c != paper]
                best = max(inks, key=lambda c: contrast(c, paper))
                self.assertGreaterEqual(contrast(best, paper), MARK_CONTRAST,
                                        "tool-bar picture at x=%d: %s on %s" % (start, best, paper))
                glyphs += 1
        # Fifteen pictures and the dictionary box.
        self.assertGreaterEqual(glyphs, 16)

    @staticmethod
    def pictures_in_column(image, column, scale):
        """How many pictures a menu shows in its picture column, the first
        column pixels of each row: runs of rows with something drawn there."""
        # The column has a tint of its own; the menu's frame is left out.
        edge = 3 * scale
        paper = collections.Counter(image.pixel(x, y) for x in range(edge, column)
                                    for y in range(edge, image.height - edge)).most_common(1)[0][0]
        runs, inked_before = 0, False
        for y in range(edge, image.height - edge):
            inked = any(image.pixel(x, y) != paper for x in range(edge, column))
            runs += inked and not inked_before
            inked_before = inked
        return runs

    def editor_colours(self, s):
        """The Editor's paper and its text pixels, from a band across the
        typed lines: the commonest colour there is the paper."""
        left, top, width, height = s.geometry()
        image = s.pixels()
        counts = {}
        for y in range(top + height * 28 // 100, top + height * 40 // 100, 2):
            for x in range(left + width // 20, left + width // 2):
                p = image.pixel(x, y)
                counts[p] = counts.get(p, 0) + 1
        paper = max(counts, key=counts.get)
        ink = [p for p in counts if abs(luminance(p) - luminance(paper)) > 0.4]
        return paper, sum(counts[p] for p in ink)

    def open_dialog(self, s, keys, title, theme, scale, what, close=("Escape",), lines=None):
        """Opens a dialog by keys, keeps its picture, checks that its text
        reads well (each of the parts lines of it, or anywhere) and closes
        it by the keys given, or with None as the window manager's close
        box does."""
        s.key(*keys)
        window = s.wait_for_window(title)
        image = wait_painted(s, window)
        self.shot(s, theme, scale, what, window=window)
        for line, box in (lines or {None: None}).items():
            self.assert_readable(image, "%s %s" % (what, line or ""), box, scale)
        if close is None:
            s.request_close(window)
        else:
            s.key(*close, window=window)
        s.wait_for_no_window(title)
        return image

    def open_spell_check(self, s, theme, scale):
        """Puts an unknown word first and presses the tool bar's spell-check
        button (it has no key): the checker's dialog, a window without a
        title, opens on the word."""
        s.key("ctrl+Home")
        s.x("xdotool", "type", "--delay", "2", "xqzt ")
        s.key("ctrl+Home")
        left, top, _, _ = s.geometry()
        before = visible_windows(s)
        s.click(left + CHECK_BUTTON[0] * scale, top + CHECK_BUTTON[1] * scale)

        def dialog():
            found = [w for w in visible_windows(s) - before if s.title(w).strip() == ""]
            return found[0] if found else None
        window = vs._wait_until("the spell-check dialog", dialog)
        image = wait_painted(s, window)
        self.shot(s, theme, scale, "spell", window=window)
        self.assert_readable(image, "spell")
        s.request_close(window)
        vs._wait_until("the spell-check dialog to close", lambda: dialog() is None)

    def run_theme(self, theme, scale):
        screen = (1280 * scale, 1024 * scale)
        with Screen(*screen):
            s = self.session(settings=SETTINGS,
                             env={"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": THEMES[theme],
                                  "QT_SCALE_FACTOR": str(scale),
                                  # A desktop at scale 2 tells GTK too, which
                                  # draws the native colour chooser.
                                  "GDK_SCALE": str(scale)})
        s.focus()
        for i in range(14):
            s.x("xdotool", "type", "--delay", "2", "%s %d." % (LINE, i))
            s.key("Return")
        s.key("ctrl+Home")

        # The Editor's text reads well on its paper.
        paper, ink = vs.settled(
            lambda: self.editor_colours(s),
            lambda seen: seen[1] > 200 and (luminance(seen[0]) < 0.1) == (theme == "dark"))
        if theme == "dark":
            self.assertLess(luminance(paper), 0.1, paper)
        else:
            self.assertGreater(luminance(paper), 0.7, paper)
        self.assertGreater(ink, 200)
        main = wait_painted(s, s.main_window)
        self.shot(s, theme, scale, "main", window=s.main_window)
        self.assert_tool_glyphs_stand_out(main, scale)

        # The Format menu, opened from its neighbour (it has no access key),
        # with BackUp, Word Wrap and Select Toolbar checked.
        before = visible_windows(s)
        # The Help menu shows for a moment on the way: the Format menu is the
        # one new window that stays.
        s.key("alt+h", "Left")
        menu = vs.settled(lambda: visible_windows(s) - before, lambda new: len(new) == 1, same=True)
        self.assertEqual(len(menu), 1, "the Format menu")
        image = wait_painted(s, next(iter(menu)))
        self.shot(s, theme, scale, "menu")
        self.assert_checked_items_marked(image, scale)
        self.assert_readable(image, "menu")
        s.key("Escape", "Escape")
        vs._wait_until("the menu to close", lambda: visible_windows(s) == before)

        # The context menu shows the pictures of the Edit menu's same commands: one in the
        # picture column for each of its six items.
        before = visible_windows(s)
        left, top, width, height = s.geometry()
        s.click(left + width // 2, top + height * 2 // 3, button=3)
        popup = vs.settled(lambda: visible_windows(s) - before, lambda new: len(new) == 1,
                           same=True)
        self.assertEqual(len(popup), 1, "the context menu")
        image = wait_painted(s, next(iter(popup)))
        self.shot(s, theme, scale, "context")
        self.assertEqual(self.pictures_in_column(image, image.width * 20 // 100, scale), 6)
        s.key("Escape")
        vs._wait_until("the context menu to close", lambda: visible_windows(s) == before)

        # The search dialogs are modeless and have no Escape key.
        self.open_dialog(s, ["ctrl+f"], r"^Find$", theme, scale, "find", close=None)
        self.open_dialog(s, ["ctrl+r"], r"^Find & Replace$", theme, scale, "replace", close=None)
        self.open_dialog(s, ["alt+h", "Left", "Up", "Return"], r"^Enter Standard Extensions$",
                         theme, scale, "options")
        self.open_dialog(s, ["alt+t", "d"], r"^Format ", theme, scale, "format")
        about = self.open_dialog(s, ["alt+h", "Up", "Return"], r"^About$", theme, scale, "about",
                                 close=("Return",), lines=ABOUT_LINES)
        # The "General information" button shows its picture at each scale.
        paper, ink, ratio = strongest_ink(colour_counts(about, ABOUT_GLYPH, scale), 6 * scale)
        self.assertGreaterEqual(ratio, MARK_CONTRAST, "General information picture")
        # Format's Font and Background Colour (Qt's and GTK's standard
        # dialogs) and Print's Page Setup.
        self.open_dialog(s, ["alt+t", "Right", "Return"], r"^Select Font$", theme, scale, "font")
        self.open_dialog(s, ["alt+t", "Right", "Down", "Return"], r"^Select Color$", theme, scale,
                         "colour")
        self.open_dialog(s, ["ctrl+p"], r"^Page Setup$", theme, scale, "print")
        self.open_spell_check(s, theme, scale)
        # The text is modified: New asks first; Escape keeps the text.
        self.open_dialog(s, ["ctrl+n"], r"^Confirm$", theme, scale, "confirm")

    def run_information_window(self, theme):
        """The information window, opened from the About box, at scale 1
        and 2: its text reads well on its background."""
        for scale in (1, 2):
            with Screen(1280 * scale, 1024 * scale):
                s = self.session(env={"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": THEMES[theme],
                                      "QT_SCALE_FACTOR": str(scale), "GDK_SCALE": str(scale)})
            s.key("alt+h", "Up", "Return")
            about = s.wait_for_window(r"^About$")
            # Escape leaves the box open; Tab and Return press "General
            # information".
            s.key("Escape", "Tab", "Return", window=about)
            info = s.wait_for_window(r"^General Information$")
            image = wait_painted(s, info)
            self.shot(s, theme, scale, "info", window=info)
            self.assert_readable(image, "information window", INFO_TEXT, scale)
            s.stop()

    def test_font_ok_keeps_the_text_colour_following_the_theme(self):
        """Format > Font in the light theme, only the size changed, OK: the
        settings file holds the system window-text colour, not the light
        theme's black, and the next start in the dark theme shows light text
        on the dark paper."""
        s = self.session(env={"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": THEMES["light"]})
        s.key("alt+t", "Right", "Return")
        dialog = s.wait_for_window(r"^Select Font$")
        s.key("alt+s", "ctrl+a", window=dialog)
        s.x("xdotool", "type", "--delay", "20", "14")
        s.key("Return", window=dialog)
        s.wait_for_no_window(r"^Select Font$")
        font = "HKEY_CURRENT_USER\\vornemo\\Font"
        values = dict(vs.settled(lambda: parse_reg(s.settings_text() or "").get(font, []),
                                 lambda v: dict(v).get("Size") == '"14"', same=True))
        self.assertEqual(values.get("Size"), '"14"')
        self.assertEqual(values.get("Color"), '"%d"' % (0x80000008 - (1 << 32)))
        settings = s.settings_text()
        s.stop()

        s = self.session(settings=settings,
                         env={"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": THEMES["dark"]})
        s.focus()
        for i in range(14):
            s.x("xdotool", "type", "--delay", "2", "%s %d." % (LINE, i))
            s.key("Return")
        paper, ink = vs.settled(lambda: self.editor_colours(s),
                                lambda seen: seen[1] > 200 and luminance(seen[0]) < 0.1)
        s.screenshot(SHOTS / "dark-1x-after-font-ok.png", window=s.main_window)
        self.assertLess(luminance(paper), 0.1, paper)
        self.assertGreater(ink, 200)

    def run_help(self, theme):
        """Help > Contents in Assistant at scale 1 and 2: the page follows the
        desktop, a dark page on a dark desktop and a light one on a light
        desktop, and its text reads well on it."""
        for scale in (1, 2):
            with Screen(1280 * scale, 1024 * scale):
                s = self.session(env={"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": THEMES[theme],
                                      "QT_SCALE_FACTOR": str(scale), "GDK_SCALE": str(scale)})
            s.key("alt+h", "Return")
            viewer = s.wait_for_window(r"Vornemo Help")

            def page():
                """The part of the viewer where the page is drawn, right of
                the contents, once it shows the text."""
                image = window_image(s, viewer)
                box = (image.width * 60 // 100, image.height * 15 // 100,
                       image.width * 35 // 100, image.height * 75 // 100)
                return strongest_ink(colour_counts(image, box))
            paper, ink, ratio = vs.settled(page, lambda seen: seen[2] >= TEXT_CONTRAST and
                                           (luminance(seen[0]) < 0.1) == (theme == "dark"))
            self.shot(s, theme, scale, "help", window=viewer)
            if theme == "dark":
                self.assertLess(luminance(paper), 0.1, paper)
            else:
                self.assertGreater(luminance(paper), 0.7, paper)
            self.assertGreaterEqual(ratio, TEXT_CONTRAST, "help page: %s on %s" % (ink, paper))
            s.stop()

    def test_help_light(self):
        self.run_help("light")

    def test_help_dark(self):
        self.run_help("dark")

    def test_information_window_light(self):
        self.run_information_window("light")

    def test_information_window_dark(self):
        self.run_information_window("dark")

    def test_light_1x(self):
        self.run_theme("light", 1)

    def test_dark_1x(self):
        self.run_theme("dark", 1)

    def test_light_2x(self):
        self.run_theme("light", 2)

    def test_dark_2x(self):
        self.run_theme("dark", 2)


if __name__ == "__main__":
    unittest.main()
