#!/usr/bin/env python3
"""Makes the files a package carries from the tree's own sources, at build time.

    release_files.py changelog NEWS.md VERSION MAINTAINER OUTPUT.gz
        the Debian changelog (gzipped as gzip -9n does) from NEWS.md
    release_files.py metainfo NEWS.md VERSION TEMPLATE OUTPUT
        the AppStream metainfo: TEMPLATE with its @VORLIX_RELEASES@ line replaced by
        <releases> made from NEWS.md
    release_files.py copyright LICENSE NAME CONTACT SOURCE OUTPUT
        the machine-readable (DEP-5) copyright file, its licence text taken from LICENSE
    release_files.py manpage SCDOC SOURCE OUTPUT.gz
        the manual page, made by scdoc from SOURCE (gzipped as gzip -9n does)

NEWS.md holds one section a version, newest first: a heading `## VERSION (YYYY-MM-DD)`
followed by paragraphs and `-` items (continued on lines indented by two spaces). The
newest must be VERSION, the project's version: anything else stops the build with one line.
"""

import datetime
import email.utils
import re
import subprocess
import sys
import textwrap
from xml.sax.saxutils import escape

HEADING = re.compile(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)$")
VERSION = re.compile(r"^\d+(\.\d+)*$")


class Problem(Exception):
    pass


def plain(text):
    """Markdown's emphasis and code marks dropped: the packages show plain text."""
    return re.sub(r"\*\*|`", "", " ".join(text.split()))


def read_news(path):
    """[(version, date, [("p" | "li", text)])], newest first, checked."""
    releases = []
    block = None
    with open(path, encoding="utf-8") as file:
        lines = file.read().splitlines()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if line.startswith("## "):
            match = HEADING.match(line)
            if not match:
                raise Problem(f"{where}: a version's heading is '## VERSION (YYYY-MM-DD)', not '{line}'")
            version, date = match.groups()
            if not VERSION.match(version):
                raise Problem(f"{where}: '{version}' is no version (numbers and dots)")
            try:
                day = datetime.date.fromisoformat(date)
            except ValueError:
                raise Problem(f"{where}: '{date}' is no date") from None
            if any(version == known for known, _, _ in releases):
                raise Problem(f"{where}: version {version} has two sections")
            if releases and day > releases[-1][1]:
                raise Problem(f"{where}: {version} is dated after {releases[-1][0]}, which stands above it")
            releases.append((version, day, []))
            block = None
            continue
        if not releases:
            continue
        entries = releases[-1][2]
        if not line.strip():
            block = None
        elif line.startswith("- "):
            entries.append(["li", line[2:]])
            block = entries[-1]
        elif line.startswith("  ") and block is not None and block[0] == "li":
            block[1] += " " + line.strip()
        elif line.startswith("#"):
            raise Problem(f"{where}: only '## VERSION (YYYY-MM-DD)' headings go below the first version")
        elif block is not None and block[0] == "p":
            block[1] += " " + line.strip()
        else:
            entries.append(["p", line.strip()])
            block = entries[-1]
    if not releases:
        raise Problem(f"{path}: no '## VERSION (YYYY-MM-DD)' section")
    for version, _, entries in releases:
        if not entries:
            raise Problem(f"{path}: version {version} says nothing")
    return [(version, day, [(kind, plain(text)) for kind, text in entries]) for version, day, entries in releases]


def check_newest(releases, version, path):
    if releases[0][0] != version:
        raise Problem(f"{path}'s newest version is {releases[0][0]}, the project's is {version}: "
                      f"add a section '## {version} (YYYY-MM-DD)' at its top")


def gzip_to(data, output):
    """gzip -9n: no name and no time in the header, so the same text gives the same bytes."""
    with open(output, "wb") as file:
        subprocess.run(["gzip", "-9n"], input=data, stdout=file, check=True)


def changelog(news, version, maintainer, output):
    releases = read_news(news)
    check_newest(releases, version, news)
    parts = []
    for number, day, entries in releases:
        lines = [f"vorlix ({number}) unstable; urgency=medium", ""]
        for _, text in entries:
            lines += textwrap.wrap(text, 78, initial_indent="  * ", subsequent_indent="    ",
                                   break_on_hyphens=False)
        when = email.utils.format_datetime(datetime.datetime.combine(day, datetime.time(), datetime.timezone.utc))
        lines += ["", f" -- {maintainer}  {when}"]
        parts.append("\n".join(lines) + "\n")
    gzip_to("\n".join(parts).encode("utf-8"), output)


def metainfo(news, version, template, output):
    releases = read_news(news)
    check_newest(releases, version, news)
    block = ["  <releases>"]
    for number, day, entries in releases:
        block += [f'    <release version="{number}" date="{day.isoformat()}">', "      <description>"]
        in_list = False
        for kind, text in entries:
            if kind == "li" and not in_list:
                block.append("        <ul>")
            if kind != "li" and in_list:
                block.append("        </ul>")
            in_list = kind == "li"
            if in_list:
                block.append(f"          <li>{escape(text)}</li>")
            else:
                block.append(f"        <p>{escape(text)}</p>")
        if in_list:
            block.append("        </ul>")
        block += ["      </description>", "    </release>"]
    block.append("  </releases>")
    with open(template, encoding="utf-8") as file:
        text = file.read()
    marker = "  @VORLIX_RELEASES@\n"
    if text.count(marker) != 1:
        raise Problem(f"{template} needs one line '@VORLIX_RELEASES@', indented by two spaces")
    with open(output, "w", encoding="utf-8") as file:
        file.write(text.replace(marker, "\n".join(block) + "\n"))


def copyright_file(license_path, name, contact, source, output):
    with open(license_path, encoding="utf-8") as file:
        lines = file.read().rstrip("\n").splitlines()
    match = re.match(r"^Copyright \(C\) (\d{4}(?:-\d{4})?) (.+)$", lines[0]) if lines else None
    if not match or len(lines) < 3 or lines[1].strip():
        raise Problem(f"{license_path} starts with 'Copyright (C) YEAR HOLDER' and a blank line")
    body = [" ." if not line.strip() else " " + line.rstrip() for line in lines[2:]]
    text = [
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        f"Upstream-Name: {name}",
        f"Upstream-Contact: {contact}",
        f"Source: {source}",
        "",
        "Files: *",
        f"Copyright: {match.group(1)} {match.group(2)}",
        "License: Zlib",
    ] + body
    with open(output, "w", encoding="utf-8") as file:
        file.write("\n".join(text) + "\n")


def manpage(scdoc, source, output):
    with open(source, "rb") as file:
        page = subprocess.run([scdoc], stdin=file, stdout=subprocess.PIPE, check=True).stdout
    gzip_to(page, output)


COMMANDS = {"changelog": (changelog, 4), "metainfo": (metainfo, 4), "copyright": (copyright_file, 5),
            "manpage": (manpage, 3)}

if __name__ == "__main__":
    command = COMMANDS.get(sys.argv[1] if len(sys.argv) > 1 else "")
    if not command or len(sys.argv) != command[1] + 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    try:
        command[0](*sys.argv[2:])
    except (Problem, OSError, subprocess.CalledProcessError) as problem:
        print(f"release_files.py: {problem}", file=sys.stderr)
        sys.exit(1)
