"""cmake --install into a temporary prefix, then the desktop's own checkers."""

import os
import pathlib
import subprocess
import tempfile
import unittest

BUILD = pathlib.Path(os.environ.get("VORNEMO_BUILD_DIR", "../../build"))
APP_ID = "org.vornemo.Vornemo"


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="vornemo-install-")
        cls.prefix = pathlib.Path(cls.tmp.name)
        subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(cls.prefix)],
                       check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def run_tool(self, *cmd):
        result = subprocess.run(cmd, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def test_program_and_icons_are_in_place(self):
        self.assertTrue(os.access(self.prefix / "bin" / "vornemo", os.X_OK))
        icons = self.prefix / "share" / "icons" / "hicolor"
        for size in (16, 24, 32, 48, 64, 128):
            png = icons / ("%dx%d" % (size, size)) / "apps" / "vornemo.png"
            with self.subTest(size=size):
                header = png.read_bytes()[:24]
                self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(int.from_bytes(header[16:20], "big"), size)
        self.assertTrue((icons / "scalable" / "apps" / "vornemo.svg").is_file())

    def test_desktop_entry_validates_and_opens_text(self):
        entry = self.prefix / "share" / "applications" / (APP_ID + ".desktop")
        self.run_tool("desktop-file-validate", str(entry))
        text = entry.read_text()
        # File managers hand over URLs, several at a time.
        self.assertIn("Exec=vornemo %U", text)
        self.assertIn("Categories=Utility;TextEditor;", text)

    def test_handles_plain_text_and_pushes_no_other_program_aside(self):
        share = self.prefix / "share"
        self.run_tool("update-desktop-database", str(share / "applications"))
        with tempfile.TemporaryDirectory(prefix="vornemo-mime-") as home:
            # Only the prefix's entries count: no desktop, no user's choices.
            env = {"PATH": os.environ["PATH"], "HOME": home,
                   "XDG_CONFIG_HOME": home + "/config", "XDG_DATA_HOME": home + "/data",
                   "XDG_DATA_DIRS": str(share), "XDG_CONFIG_DIRS": home + "/etc"}
            for mime, handler in (("text/plain", APP_ID + ".desktop"),
                                  ("application/x-shellscript", ""), ("text/x-csrc", ""),
                                  ("text/markdown", ""), ("text/x-log", "")):
                with self.subTest(mime=mime):
                    result = subprocess.run(["xdg-mime", "query", "default", mime], env=env,
                                            capture_output=True, text=True)
                    self.assertEqual(result.stdout.strip(), handler, result.stderr)

    def test_metainfo_validates(self):
        metainfo = self.prefix / "share" / "metainfo" / (APP_ID + ".metainfo.xml")
        self.run_tool("appstreamcli", "validate", "--pedantic", "--no-net", str(metainfo))
        text = metainfo.read_text()
        self.assertIn("<project_license>GPL-3.0-or-later</project_license>", text)
        self.assertIn("<developer_name>Vornemo developers</developer_name>", text)
        self.assertIn('<release version="%s"' % os.environ["VORNEMO_VERSION"], text)

    def test_licence_notice_is_installed(self):
        notice = (self.prefix / "share" / "doc" / "Vornemo" / "LICENSE").read_text()
        self.assertIn("GPL-3.0-or-later", notice)
        self.assertIn("/usr/share/common-licenses/GPL-3", notice)

    def test_man_page_renders(self):
        page = self.prefix / "share" / "man" / "man1" / "vornemo.1"
        out = self.run_tool("man", "-l", "-P", "cat", str(page))
        self.assertIn("vornemo.reg", out)
        self.assertIn("Vornemo-log.txt", out)


if __name__ == "__main__":
    unittest.main()
