"""System tests of what the user sees of the window and its dialogs: the
window's size on the screen, the progress of a large file, the font dialog's
first choice, struck-out text, whole captions at the scale factors 1 and 2,
and the date in the log of runs."""

import os
import re
import subprocess
import tempfile
import unittest

import vornemo_session as vs
from test_shell import SessionCase, centred, parse_reg
from vornemo_session import regedit4

FONT_KEY = "HKEY_CURRENT_USER\\vornemo\\Font"
LOG = "Vornemo-log.txt"


def fixed_pitch_families():
    out = subprocess.run(["fc-list", ":spacing=mono", "family"], capture_output=True, text=True,
                         check=True).stdout
    return {name.strip() for line in out.splitlines() for name in line.split(",")}


class WindowSize(SessionCase):
    def test_closed_maximised_the_next_start_fits_the_screen(self):
        s = self.session()
        left, top, width, _ = vs.settled(s.geometry, lambda g: True, same=True)
        extents = vs._wait_until("the frame", lambda: any(s.frame_extents()) and s.frame_extents())
        # A double click on the title bar maximises the window.
        s.mouse_move(left + width // 2, top - extents[2] // 2)
        s.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        maximised = vs.settled(s.geometry, lambda g: g[2] >= vs.SCREEN_WIDTH - 20, same=True)
        self.assertGreaterEqual(maximised[2], vs.SCREEN_WIDTH - 20)
        self.close_with_alt_x(s)
        settings = s.settings_text()
        s.stop()

        s = self.session(settings=settings)
        extents = vs._wait_until("the frame", lambda: any(s.frame_extents()) and s.frame_extents())

        def frame():
            x, y, w, h = s.geometry()
            return (x - extents[0], y - extents[2], w + extents[0] + extents[1],
                    h + extents[2] + extents[3])

        fx, fy, fw, fh = vs.settled(frame, lambda f: f[3] <= vs.SCREEN_HEIGHT, same=True)
        s.screenshot(vs.ARTIFACTS / "after_maximised_close.png")
        # The whole frame is on the screen, status bar included, and centred.
        self.assertGreaterEqual(fy, 0)
        self.assertLessEqual(fy + fh, vs.SCREEN_HEIGHT)
        self.assertGreaterEqual(fx, 0)
        self.assertLessEqual(fx + fw, vs.SCREEN_WIDTH)
        self.assertLessEqual(abs(fy - (vs.SCREEN_HEIGHT - fh - fy)), 1)

    def test_stored_size_is_fitted_to_the_screen_and_centred(self):
        cases = [
            # stored values, expected size ("min" is the window's least width)
            (['"Width"="700"', '"Height"="1030"'], (700, vs.SCREEN_HEIGHT)),
            (['"Width"="1300"', '"Height"="500"'], (vs.SCREEN_WIDTH, 500)),
            (['"Width"="40"', '"Height"="300"'], ("min", 300)),
        ]
        for values, size in cases:
            with self.subTest(values=values):
                # Without a window manager the window is placed exactly as the
                # program asks; a frame would take its share of the screen.
                s = self.session(settings=regedit4(("Position", values)), window_manager=False)
                left, top, width, height = vs.settled(s.geometry, lambda g: True, same=True)
                if size[0] == "min":
                    self.assertGreater(width, 40)
                    size = (width, size[1])
                self.assertEqual((left, top, width, height), centred(*size))

    def test_loading_a_large_file_keeps_the_window_where_it_is(self):
        line = "0123456789 " * 9 + "\r\n"
        s = self.session(args=["big.txt"], files={"big.txt": line * (10_500_000 // len(line))},
                         wait_for_main=False, window_manager=False)
        s.main_window = s.wait_for_window(r"^big\.txt$", timeout=vs.WAIT * 2)
        self.assertEqual(vs.settled(s.geometry, lambda g: True, same=True), centred(600, 400))


class FontDialog(SessionCase):
    def test_ok_without_changes_keeps_the_fixed_pitch_face(self):
        s = self.session()
        # Format is the menu after Tools; its first item, Font, is
        # highlighted when it opens and shows its hint.
        s.key("alt+t")
        s.key("Right")
        self.assertIn("Choose a Font", s.text_when_shown(s.main_window, "Choose a Font"))
        s.key("Return")
        dialog = s.wait_for_window(r"^Select Font$")
        s.screenshot(vs.ARTIFACTS / "font_dialog.png", window=dialog)
        s.key("Return", window=dialog)
        s.wait_for_no_window(r"^Select Font$")
        # The store writes the font's values one after another: wait for all.
        values = dict(vs.settled(lambda: parse_reg(s.settings_text() or "").get(FONT_KEY, []),
                                 lambda v: {"Name", "Size", "Bold", "Italic"} <= dict(v).keys(),
                                 same=True))
        name = values.get("Name", "").strip('"')
        self.assertIn(name, fixed_pitch_families())
        self.assertEqual(values.get("Size"), '"10"')
        self.assertEqual((values.get("Bold"), values.get("Italic")), ('"0"', '"0"'))
        self.close_with_alt_x(s)


class StruckOutText(SessionCase):
    def test_typed_text_is_struck_out(self):
        s = self.session(settings=regedit4(
            ("Font", ['"Name"="DejaVu Sans Mono"', '"Size"="28"', '"StrikeOut"="1"', '"Color"="0"']),
            ("Background Color", ['@="16777215"'])))
        # Narrow letters with blanks between them: only a line through them
        # joins them up in one row.
        s.key("i", "space", "i", "space", "i", "space", "i", "space", "i")
        left, top, width, height = s.geometry()

        def longest_dark_run():
            image = s.pixels()
            best = 0
            for y in range(top + 10, top + height // 2):
                run = 0
                for x in range(left + 5, left + width // 2):
                    r, g, b = image.pixel(x, y)
                    run = run + 1 if r + g + b < 200 else 0
                    best = max(best, run)
            return best

        # The five letters and four blanks of a 28-point face are far wider
        # than 100 pixels; each letter alone is narrower than 30.
        run = vs.settled(longest_dark_run, lambda n: n > 100)
        s.screenshot(vs.ARTIFACTS / "strike_out.png", window=s.main_window)
        self.assertGreater(run, 100)


class WholeCaptions(SessionCase):
    def test_search_dialogs_show_their_captions_at_scale_1_and_2(self):
        for scale in ("1", "2"):
            for dialog_key, title, captions in (
                    ("ctrl+f", r"^Find$", ("Find", "Whole Words Only", "Case Sensitive", "Close")),
                    ("ctrl+r", r"^Find & Replace$", ("Find", "Replace", "Whole Words Only", "Case Sensitive",
                                                      "Close"))):
                with self.subTest(scale=scale, dialog=title):
                    # The search commands want some text to search.
                    s = self.session(env={"QT_SCALE_FACTOR": scale}, args=["a.txt"],
                                     files={"a.txt": "text\r\n"}, wait_for_main=False)
                    s.main_window = s.wait_for_window(r"^a\.txt$")
                    s.key(dialog_key)
                    dialog = s.wait_for_window(title)
                    text = s.text_when_shown(dialog, *captions[1:])
                    name = re.sub(r"\W", "", title).lower()
                    s.screenshot(vs.ARTIFACTS / ("%s_scale%s.png" % (name, scale)), window=dialog)
                    # OCR does not read the short "Find" label reliably; its
                    # room is checked against its text in tst_captions.
                    for caption in captions[1:]:
                        self.assertIn(caption, text)
                    s.stop()


def title_text(s, box):
    """The text of a window manager's title bar at box (left, top, width,
    height) of the screen, by OCR: the light letters on the bar are made
    dark on light first, which OCR reads well."""
    with tempfile.TemporaryDirectory(prefix="vornemo-title-") as tmp:
        shot, picture = os.path.join(tmp, "shot.png"), os.path.join(tmp, "title.png")
        s.x("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1]),
            "+repage", shot)
        subprocess.run(["convert", shot, "-colorspace", "Gray", "-resize", "400%", "-negate",
                        "-normalize", picture], timeout=vs.WAIT, check=True)
        return subprocess.run(["tesseract", picture, "-", "--psm", "7"], capture_output=True,
                              timeout=vs.WAIT, check=True).stdout.decode(errors="replace")


class WholeTitles(SessionCase):
    def test_message_box_is_as_wide_as_its_title(self):
        """A box with a short text ("Not Found!") is at least as wide as the
        window manager needs to show its whole title: read from the title bar
        of its frame, at scale 1 and 2."""
        for scale in ("1", "2"):
            with self.subTest(scale=scale):
                s = self.session(env={"QT_SCALE_FACTOR": scale})
                s.type("alpha", delay=2)
                s.key("ctrl+f")
                dialog = s.wait_for_window(r"^Find$")
                s.type("zz", window=dialog, delay=2)
                s.key("alt+o", window=dialog)
                box = s.prompt_when(lambda box: "Not Found!" in box["text"])
                self.assertEqual(box["title"], vs.APP_TITLE)
                window = s.wait_for_window("^" + re.escape(vs.APP_TITLE) + "$")
                left, top, width, _ = vs.settled(lambda: s.geometry(window), lambda g: True,
                                                 same=True)
                frame = vs._wait_until("the frame", lambda: any(s.frame_extents(window)) and
                                       s.frame_extents(window))
                s.screenshot(vs.ARTIFACTS / ("not_found_scale%s.png" % scale))
                # The title's room between the frame's icon and its three buttons.
                title_bar = (left - frame[0] + 22, top - frame[2] + 2,
                             width + frame[0] + frame[1] - 22 - 56, frame[2] - 4)
                text = vs.settled(lambda: title_text(s, title_bar),
                                  lambda t: vs.APP_TITLE in t, same=True)
                self.assertIn(vs.APP_TITLE, text)
                s.stop()


class LogDate(SessionCase):
    def test_date_in_the_log_has_one_dot_and_eight_bit_letters(self):
        # The log keeps the date in the locale's legacy code page. Every
        # Russian month name is in Cyrillic letters, so there the date has
        # 8-bit letters whatever the month; German and French month names
        # have them only in some months.
        cases = [
            # locale, legacy code page, every month name beyond ASCII
            ("de_DE.UTF-8", "cp1252", False),
            ("fr_FR.UTF-8", "cp1252", False),
            ("ru_RU.UTF-8", "cp1251", True),
        ]
        for locale, page, every_month in cases:
            with self.subTest(locale=locale):
                s = self.session(env={"LC_ALL": locale})
                self.close_with_alt_x(s)
                data = (s.workdir / LOG).read_bytes()
                stamps = re.findall(rb"\*\*\* Log file \w+ (\S+) \d", data)
                self.assertEqual(len(stamps), 2, data)
                for stamp in stamps:
                    # Day, month name and year: no empty part ("15.Dez..2026").
                    parts = re.split(rb"[./]", stamp)
                    self.assertEqual(len(parts), 3, stamp)
                    self.assertTrue(all(parts), stamp)
                    month = parts[1]
                    if every_month:
                        self.assertTrue(all(b > 0x7f for b in month), stamp)
                        self.assertTrue(all(c.isalpha() for c in month.decode(page)), stamp)
                    # Letters beyond ASCII are one byte each, not UTF-8.
                    if any(b > 0x7f for b in month):
                        with self.assertRaises(UnicodeDecodeError):
                            stamp.decode("utf-8")
                        self.assertTrue(month.decode(page).isalpha(), stamp)
                s.stop()


if __name__ == "__main__":
    unittest.main()
