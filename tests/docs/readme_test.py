"""The README's claims that a newcomer acts on, held against the code they describe."""

import pathlib
import re
import struct
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]


def sections(text):
    """The README's second-level sections, by title, in order."""
    parts = re.split(r"^## (.+)$", text, flags=re.M)
    return list(zip(parts[1::2], parts[2::2]))


def ogg_seconds(path):
    """A Vorbis file's length: its last page's granule position over its sample rate."""
    data = path.read_bytes()
    last = data.rfind(b"OggS")
    granule = struct.unpack("<q", data[last + 6:last + 14])[0]
    header = data.find(b"\x01vorbis")
    rate = struct.unpack("<I", data[header + 12:header + 16])[0]
    return granule / rate


WORDS = {0.5: "half a second", 1.0: "a second"}


class ReadmeTest(unittest.TestCase):
    def setUp(self):
        self.text = (ROOT / "README.md").read_text(encoding="utf-8")

    def test_the_first_section_is_short_and_says_how_to_start_and_play(self):
        title, body = sections(self.text)[0]
        self.assertEqual(title, "Start here")
        lines = [line for line in body.strip().splitlines() if line.strip()]
        self.assertLessEqual(len(lines), 16, "a newcomer scans it in one look")
        for needed in ("tools/run.sh", "Enter", "Space", "Escape", "W/S", "Touch", "One life"):
            with self.subTest(needed=needed):
                self.assertIn(needed, body)

    def test_the_fanfare_is_told_when_it_plays(self):
        header = (ROOT / "app/feedback/sound_cues.h").read_text(encoding="utf-8")
        delay = float(re.search(r"record_after_loss\s*=\s*([0-9.]+)", header).group(1))
        loss = ogg_seconds(ROOT / "assets/sounds/loss.ogg")
        sentence = re.search(r"with a fanfare[^;]*;", self.text, flags=re.S).group(0)
        sentence = " ".join(sentence.split())
        self.assertIn(WORDS.get(delay, f"{delay:g} s"), sentence)
        if delay < loss:
            self.assertIn("over it", sentence, "the fanfare overlaps the loss's sound")
            self.assertIn(f"{loss:.1f} s", sentence)

    def test_the_shop_is_explained_where_it_opens(self):
        shop = next(line for line in self.text.split("\n- ") if "**FERMER**" in line and "shop" in line)
        self.assertIn('"/sec"', shop)
        self.assertIn("seconds between two shots", shop)

    def test_the_pile_is_the_enemies_killed_not_those_left(self):
        play = dict(sections(self.text))["How to play"]
        self.assertRegex(" ".join(play.split()), r"pile does not shrink when you buy")


if __name__ == "__main__":
    unittest.main()
