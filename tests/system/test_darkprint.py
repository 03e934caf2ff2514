"""Printing on a dark desktop, on the real program: with GTK's Adwaita dark
the screen shows light text on dark paper, and File > Print (Ctrl+P, OK in
the page setup) must still give dark text on white pages. The
PDF printer stands in for a real one (no print server is reachable). The
page setup is left with OK by its access key, Alt+O."""

import subprocess
import tempfile
import unittest

import vornemo_session as vs
from vornemo_session import Image
from test_shell import SessionCase

TEXT = "MMMM WWWW #### on a dark desktop\nthe second line of the letter\n"
DARK = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark",
        "CUPS_SERVER": "/nonexistent/cups.sock"}


def grey(pixel):
    r, g, b = pixel
    return (r * 299 + g * 587 + b * 114) // 1000


def page_greys(pdf):
    """The grey levels of page 1's pixels, rendered at 50 dpi."""
    with tempfile.TemporaryDirectory(prefix="vornemo-page-") as tmp:
        base = tmp + "/page"
        subprocess.run(["pdftoppm", "-r", "50", "-f", "1", "-l", "1", "-singlefile", str(pdf),
                        base], check=True, timeout=vs.WAIT)
        with open(base + ".ppm", "rb") as f:
            image = Image.from_ppm(f.read())
    return [grey(image.pixel(x, y)) for y in range(image.height) for x in range(image.width)]


class DarkDesktopPrint(SessionCase):
    def test_print_gives_dark_text_on_white(self):
        s = self.session(args=["letter.txt"], files={"letter.txt": TEXT}, env=DARK,
                         wait_for_main=False)
        s.main_window = s.wait_for_window(r"^letter\.txt$")
        s.key("ctrl+p")
        setup = s.wait_for_window(r"^Page Setup$")
        # Alt+O is OK's alone (it was Portrait's too, which took it).
        s.key("alt+o", window=setup)
        s.wait_for_no_window(r"^Page Setup$")
        # The PDF takes its name only once the job is complete.
        pdf = s.workdir / "letter.pdf"
        vs._wait_until("the printed PDF", pdf.exists)
        greys = page_greys(pdf)
        # White paper with text on it that is dark, not the screen's near white.
        self.assertEqual(max(greys), 255)
        self.assertLess(min(greys), 80, "darkest ink is %d of 255" % min(greys))


if __name__ == "__main__":
    unittest.main()
