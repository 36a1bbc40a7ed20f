"""packaging/release_files.py: NEWS.md read or refused in one line, and the files made from it.

    python3 -m unittest discover -s tests/packaging -p '*_test.py'   (CTest: release_files)
"""

import gzip
import pathlib
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "packaging" / "release_files.py"
TEMPLATE = ROOT / "packaging" / "io.github.vorlix.Vorlix.metainfo.xml.in"
MAINTAINER = "The Vorlix developers <vorlix@example.org>"

GOOD = """# News

An introduction, skipped.

## 0.2.0 (2026-03-01)

A paragraph with **bold** and `code`
on two lines.

- An item & <more>,
  continued.
- A second item.

## 0.1.0 (2026-02-01)

- The first.
"""


class ReleaseFilesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.dir = pathlib.Path(self.folder.name)

    def run_script(self, *arguments):
        return subprocess.run([sys.executable, str(SCRIPT), *map(str, arguments)], capture_output=True, text=True)

    def news(self, text):
        path = self.dir / "NEWS.md"
        path.write_text(text, encoding="utf-8")
        return path

    def test_a_bad_news_file_stops_the_build_with_one_line(self):
        cases = [
            ("heading without a date", "## 0.2.0\n\n- x\n", "NEWS.md:1: a version's heading is"),
            ("no such date", "## 0.2.0 (2026-13-01)\n\n- x\n", "'2026-13-01' is no date"),
            ("no version", "## next (2026-03-01)\n\n- x\n", "'next' is no version"),
            ("older above newer", "## 0.2.0 (2026-01-01)\n\n- x\n\n## 0.1.0 (2026-02-01)\n\n- y\n",
             "NEWS.md:5: 0.1.0 is dated after 0.2.0"),
            ("a version twice", "## 0.2.0 (2026-03-01)\n\n- x\n\n## 0.2.0 (2026-02-01)\n\n- y\n",
             "version 0.2.0 has two sections"),
            ("an empty section", "## 0.2.0 (2026-03-01)\n\n## 0.1.0 (2026-02-01)\n\n- y\n",
             "version 0.2.0 says nothing"),
            ("no section", "# News\n\nNothing yet.\n", "no '## VERSION (YYYY-MM-DD)' section"),
            ("a sub-heading", "## 0.2.0 (2026-03-01)\n\n- x\n\n### More\n", "NEWS.md:5: only '## VERSION"),
            ("another newest version", "## 0.1.0 (2026-02-01)\n\n- y\n",
             "newest version is 0.1.0, the project's is 0.2.0"),
        ]
        for name, text, message in cases:
            with self.subTest(name):
                news = self.news(text)
                for command in (("changelog", news, "0.2.0", MAINTAINER, self.dir / "changelog.gz"),
                                ("metainfo", news, "0.2.0", TEMPLATE, self.dir / "metainfo.xml")):
                    result = self.run_script(*command)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertTrue(result.stderr.startswith("release_files.py: "), result.stderr)
                    self.assertIn(message, result.stderr)
                    self.assertFalse(command[-1].exists())

    def test_the_changelog_has_debians_form_and_no_time_in_its_gzip_header(self):
        output = self.dir / "changelog.gz"
        result = self.run_script("changelog", self.news(GOOD), "0.2.0", MAINTAINER, output)
        self.assertEqual(result.returncode, 0, result.stderr)
        data = output.read_bytes()
        self.assertEqual(data[3:8], b"\0\0\0\0\0", "a name or a time in the gzip header")
        self.assertEqual(gzip.decompress(data).decode("utf-8"), """\
vorlix (0.2.0) unstable; urgency=medium

  * A paragraph with bold and code on two lines.
  * An item & <more>, continued.
  * A second item.

 -- The Vorlix developers <vorlix@example.org>  Sun, 01 Mar 2026 00:00:00 +0000

vorlix (0.1.0) unstable; urgency=medium

  * The first.

 -- The Vorlix developers <vorlix@example.org>  Sun, 01 Feb 2026 00:00:00 +0000
""")

    def test_a_long_item_is_wrapped_for_the_changelog(self):
        output = self.dir / "changelog.gz"
        words = " ".join(f"word{n}" for n in range(40))
        result = self.run_script("changelog", self.news(f"## 0.2.0 (2026-03-01)\n\n- {words}\n"), "0.2.0",
                                 MAINTAINER, output)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = gzip.decompress(output.read_bytes()).decode("utf-8").splitlines()
        entry = [line for line in lines if line.startswith("  ")]
        self.assertGreater(len(entry), 1)
        self.assertTrue(entry[0].startswith("  * word0 "))
        self.assertTrue(all(line.startswith("    word") for line in entry[1:]), entry)
        self.assertTrue(all(len(line) <= 78 for line in entry), entry)
        self.assertEqual(" ".join(line.strip(" *") for line in entry), words)

    def test_the_metainfo_gets_every_release_with_its_date_paragraphs_and_items(self):
        output = self.dir / "metainfo.xml"
        result = self.run_script("metainfo", self.news(GOOD), "0.2.0", TEMPLATE, output)
        self.assertEqual(result.returncode, 0, result.stderr)
        root = ET.parse(output).getroot()
        releases = root.findall("releases/release")
        self.assertEqual([(r.get("version"), r.get("date")) for r in releases],
                         [("0.2.0", "2026-03-01"), ("0.1.0", "2026-02-01")])
        newest = releases[0].find("description")
        self.assertEqual([child.tag for child in newest], ["p", "ul"])
        self.assertEqual(newest.find("p").text, "A paragraph with bold and code on two lines.")
        self.assertEqual([li.text for li in newest.find("ul")], ["An item & <more>, continued.", "A second item."])
        # The rest of the template is kept.
        self.assertEqual(root.findtext("id"), "io.github.vorlix.Vorlix")
        self.assertNotIn("@VORLIX_RELEASES@", output.read_text(encoding="utf-8"))

    def test_the_copyright_file_carries_the_licence_in_dep5_form(self):
        licence = self.dir / "LICENSE"
        licence.write_text("Copyright (C) 2026 The Vorlix developers\n\nFirst line.\n\n1. An item\n   indented.\n")
        output = self.dir / "copyright"
        result = self.run_script("copyright", licence, "Vorlix", MAINTAINER, "https://example.org/vorlix", output)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(output.read_text(), """\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Vorlix
Upstream-Contact: The Vorlix developers <vorlix@example.org>
Source: https://example.org/vorlix

Files: *
Copyright: 2026 The Vorlix developers
License: Zlib
 First line.
 .
 1. An item
    indented.
""")
        licence.write_text("The Vorlix developers\n\nFirst line.\n")
        result = self.run_script("copyright", licence, "Vorlix", MAINTAINER, "https://example.org/vorlix", output)
        self.assertEqual(result.returncode, 1)
        self.assertIn("starts with 'Copyright (C) YEAR HOLDER' and a blank line", result.stderr)

    def test_a_wrong_command_line_shows_the_usage(self):
        for arguments in ((), ("changelog",), ("unknown", "a", "b", "c", "d")):
            with self.subTest(arguments=arguments):
                result = self.run_script(*arguments)
                self.assertEqual(result.returncode, 2)
                self.assertIn("release_files.py changelog NEWS.md VERSION MAINTAINER OUTPUT.gz", result.stderr)


if __name__ == "__main__":
    unittest.main()
