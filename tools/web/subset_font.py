#!/usr/bin/env python3
"""Cuts the game's font down to the characters a page can need: Latin, punctuation and
arrows, and every character written anywhere in the game's sources. The full face is
709 KB of the download; this keeps under a tenth of it.

    subset_font.py FONT OUTPUT SOURCE_FOLDER...

Then checks the result against the full face for every character kept: the same outline,
hinting program and metrics, and the same kerning for every pair, so that the page draws
exactly what it drew with the full face. Any difference stops the build.
"""

import pathlib
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Latin (French and its neighbours), general punctuation, arrows, the minus sign.
RANGES = [(0x20, 0x7E), (0xA0, 0x17F), (0x2000, 0x206F), (0x2190, 0x21FF), (0x2212, 0x2212)]
SOURCE_SUFFIXES = {".cpp", ".h"}


def characters_in_sources(folders):
    found = set()
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                found.update(ord(c) for c in path.read_text(encoding="utf-8") if ord(c) >= 0x20)
    return found


def glyph_of(font, code):
    name = font.getBestCmap().get(code)
    return name, (font["glyf"][name] if name else None)


def same_glyph(full, cut, name_full, name_cut):
    """The same outline or components, hinting program and metrics."""
    a = full["glyf"][name_full]
    b = cut["glyf"][name_cut]
    if full["hmtx"][name_full] != cut["hmtx"][name_cut]:
        return False
    if a.isComposite() != b.isComposite():
        return False
    if a.isComposite():
        if len(a.components) != len(b.components):
            return False
        for x, y in zip(a.components, b.components):
            if (x.x, x.y, x.flags, getattr(x, "transform", None)) != (y.x, y.y, y.flags, getattr(y, "transform", None)):
                return False
            if not same_glyph(full, cut, x.glyphName, y.glyphName):
                return False
    else:
        ca, ea, fa = a.getCoordinates(full["glyf"])
        cb, eb, fb = b.getCoordinates(cut["glyf"])
        if list(ca) != list(cb) or list(ea) != list(eb) or list(fa) != list(fb):
            return False
    program_a = a.program.getBytecode() if hasattr(a, "program") else b""
    program_b = b.program.getBytecode() if hasattr(b, "program") else b""
    return program_a == program_b


def kerning(font):
    pairs = {}
    if "kern" in font:
        for table in font["kern"].kernTables:
            pairs.update(table.kernTable)
    return pairs


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: subset_font.py FONT OUTPUT SOURCE_FOLDER...")
    source, output, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
    full = TTFont(source)
    full_map = full.getBestCmap()
    wanted = set(characters_in_sources(folders))
    for low, high in RANGES:
        wanted.update(range(low, high + 1))
    wanted &= set(full_map)

    options = subset.Options()
    options.layout_features = ["*"]
    options.legacy_kern = True  # SDL_ttf without HarfBuzz kerns from this table
    options.hinting = True
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(wanted))
    subsetter.subset(full)
    # The cut face keeps the full face's date, so that every build of it gives the same bytes.
    full.recalcTimestamp = False
    full.save(output)

    original = TTFont(source)
    cut = TTFont(output)
    cut_map = cut.getBestCmap()
    problems = []
    for code in sorted(wanted):
        if code not in cut_map:
            problems.append(f"U+{code:04X} missing")
        elif not same_glyph(original, cut, full_map[code], cut_map[code]):
            problems.append(f"U+{code:04X} drawn differently")
    for table in ("fpgm", "prep", "cvt ", "gasp"):
        if table in original and (table not in cut or original[table].compile(original) != cut[table].compile(cut)):
            problems.append(f"table {table.strip()} differs")
    full_kerning = kerning(original)
    cut_kerning = kerning(cut)
    kept = {full_map[code]: cut_map[code] for code in wanted if code in cut_map}
    for (left, right), value in full_kerning.items():
        if left in kept and right in kept and cut_kerning.get((kept[left], kept[right])) != value:
            problems.append(f"kerning {left} {right} differs")
    if problems:
        sys.exit("subset_font.py: " + "; ".join(problems[:10]))
    print(f"{pathlib.Path(output).name}: {len(wanted)} characters, "
          f"{pathlib.Path(source).stat().st_size} -> {pathlib.Path(output).stat().st_size} bytes")


if __name__ == "__main__":
    main()
