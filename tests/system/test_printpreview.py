"""System test of File > Print Preview on the real program: the preview
window opens from the menu on the pages Print would print, shows their
count, writes no file and gives the text back untouched when it closes;
its printer button leads to the page setup of File > Print; after Print
with other margins, it shows the pages Print printed at those."""

import re
import subprocess
import unittest

import vornemo_session as vs
from vornemo_session import VornemoSession

# Numbered lines that fill two and a half pages at the first margins (20 mm
# on A4, 55 to 62 lines a page by the font).
LINES = ["Line %03d of the letter" % n for n in range(1, 151)]
TEXT = "\n".join(LINES) + "\n"
PREVIEW = r"^Print Preview$"
# The printer button at the right end of the preview's tool bar, from the
# window's top right corner.
PRINT_BUTTON = (68, 18)


class PrintPreview(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        vs.require_tools()

    def files_in(self, folder):
        return sorted(p.name for p in folder.rglob("*") if p.is_file())

    def test_preview_shows_the_pages_print_prints(self):
        s = VornemoSession(args=["letter.txt"], files={"letter.txt": TEXT}, accessible=True)
        self.addCleanup(s.stop)
        s.start(wait_for_main=False)
        s.main_window = s.wait_for_window(r"^letter\.txt$")
        s.wait_for_editor()
        before = self.files_in(s.workdir)

        # Alt+F opens the File menu, V is the item's access letter.
        s.key("alt+f", "v")
        preview = s.wait_for_window(PREVIEW)
        # The tool bar shows the page count as "/ 3" after the page field,
        # a label a screen reader reads (OCR takes its slash for a 7).
        counts = lambda labels: [t for t in labels if re.fullmatch(r"/ \d+", t)]
        labels = s.labels_when(lambda labels: counts(labels))
        s.screenshot(vs.ARTIFACTS / "print_preview.png", window=preview)
        self.assertEqual(counts(labels), ["/ 3"], labels)
        box = [p for p in s.prompts() if p["kind"] == "PrintPreview"]
        self.assertEqual([(p["title"], p["text"]) for p in box], [("Print Preview", "letter.txt")])

        s.key("Escape", window=preview)
        s.wait_for_no_window(PREVIEW)
        state = s.editor_when(lambda state: state["focused"])
        self.assertEqual((state["text"], state["focused"]), (TEXT, True))
        self.assertEqual(self.files_in(s.workdir), before)

        # The preview's printer button closes it and prints as File > Print
        # does: the page setup comes first, and Escape there prints nothing.
        s.key("alt+f", "v")
        preview = s.wait_for_window(PREVIEW)
        self.assertIn("/ 3", s.labels_when(lambda labels: "/ 3" in labels))
        left, top, width, _ = s.geometry(preview)
        s.click(left + width - PRINT_BUTTON[0], top + PRINT_BUTTON[1])
        setup = s.wait_for_window(r"^Page Setup$")
        s.wait_for_no_window(PREVIEW)
        s.key("Escape", window=setup)
        s.wait_for_no_window(r"^Page Setup$")
        self.assertEqual(s.editor_text_when(TEXT), TEXT)
        self.assertEqual(self.files_in(s.workdir), before)

        # Print with 60 mm at the top and the bottom (to the PDF file the
        # page setup proposes): the preview then shows as many pages as
        # were printed, more than at the first margins.
        s.key("ctrl+p")
        setup = s.wait_for_window(r"^Page Setup$")
        for access in ("alt+t", "alt+b"):
            s.key(access, "ctrl+a", window=setup)
            s.type("60", window=setup)
        s.key("Return", window=setup)
        s.wait_for_no_window(r"^Page Setup$")
        pdf = s.workdir / "letter.pdf"

        def printed_pages():
            if not pdf.exists():
                return None
            info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True,
                                  timeout=vs.WAIT)
            found = re.search(r"^Pages:\s+(\d+)$", info.stdout, re.M)
            return int(found.group(1)) if info.returncode == 0 and found else None
        printed = vs.settled(printed_pages, lambda pages: pages is not None, same=True)
        self.assertEqual(printed, 4)
        s.key("alt+f", "v")
        preview = s.wait_for_window(PREVIEW)
        labels = s.labels_when(lambda labels: counts(labels))
        s.screenshot(vs.ARTIFACTS / "print_preview_margins.png", window=preview)
        self.assertEqual(counts(labels), ["/ %d" % printed], labels)
        s.key("Escape", window=preview)
        s.wait_for_no_window(PREVIEW)


if __name__ == "__main__":
    unittest.main()
