#!/usr/bin/env python3
"""The pictures and sounds the page packs, mirrored from assets/ (without the sources):
each PNG recompressed losslessly by optipng, keeping its colour type, bit depth and palette
(the decoded pixels and their format are the same), then by zopflipng where that is smaller
still and decodes to the very pixels of its source in the same format; the rest copied. A
file is redone only when its source, or the packing, is newer.
    pack_assets.py ASSETS OUT STAMP"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures"))
from png_io import read_png  # noqa: E402

source, out, stamp = sys.argv[1], sys.argv[2], sys.argv[3]
kept = set()
packer_time = max(os.path.getmtime(__file__),
                  os.path.getmtime(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures", "png_io.py")))
for top, folders, files in os.walk(source):
    folders[:] = sorted(name for name in folders if name != "src")
    for name in sorted(files):
        path = os.path.join(top, name)
        target = os.path.join(out, os.path.relpath(path, source))
        kept.add(target)
        # A new way of packing redoes everything.
        if os.path.exists(target) and os.path.getmtime(target) >= max(os.path.getmtime(path), packer_time):
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(path, target)
        if name.endswith(".png"):
            subprocess.run(["optipng", "-quiet", "-o2", "-nc", "-nb", "-np", "-nx", "-strip", "all", target],
                           check=True)
            # zopflipng may pick another colour type (a palette, say): only a result of the
            # same format and pixels is kept.
            tighter = target + ".zopfli.png"
            subprocess.run(["zopflipng", "-y", path, tighter], check=True, stdout=subprocess.DEVNULL)
            try:
                same = read_png(tighter) == read_png(path)
            except ValueError:
                same = False
            if same and os.path.getsize(tighter) < os.path.getsize(target):
                os.replace(tighter, target)
            else:
                os.remove(tighter)
# A file gone from the assets goes from the pack too.
for top, folders, files in os.walk(out):
    for name in files:
        path = os.path.join(top, name)
        if path not in kept:
            os.remove(path)
with open(stamp, "w", encoding="utf-8") as file:
    file.write("packed\n")
