#!/usr/bin/env python3
"""The pictures and sounds the page packs, mirrored from assets/ (without the sources):
each PNG recompressed losslessly by optipng, keeping its colour type, bit depth and palette
(the decoded pixels and their format are the same), only its compression tighter; the rest
copied. A file is redone only when its source is newer.
    pack_assets.py ASSETS OUT STAMP"""
import os
import shutil
import subprocess
import sys

source, out, stamp = sys.argv[1], sys.argv[2], sys.argv[3]
kept = set()
for top, folders, files in os.walk(source):
    folders[:] = sorted(name for name in folders if name != "src")
    for name in sorted(files):
        path = os.path.join(top, name)
        target = os.path.join(out, os.path.relpath(path, source))
        kept.add(target)
        if os.path.exists(target) and os.path.getmtime(target) >= os.path.getmtime(path):
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(path, target)
        if name.endswith(".png"):
            subprocess.run(["optipng", "-quiet", "-o2", "-nc", "-nb", "-np", "-nx", "-strip", "all", target],
                           check=True)
# A file gone from the assets goes from the pack too.
for top, folders, files in os.walk(out):
    for name in files:
        path = os.path.join(top, name)
        if path not in kept:
            os.remove(path)
with open(stamp, "w", encoding="utf-8") as file:
    file.write("packed\n")
