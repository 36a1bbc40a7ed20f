#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and checks the layout the desktop expects:
# the program, its pictures and sounds, the menu entry, every icon size and the metainfo, which
# desktop-file-validate and appstreamcli must accept; and what Debian expects beside them:
# the manual page (every option of --help in it, no warning from man), the copyright file
# (DEP-5, with LICENSE's text) and the changelog. The .deb's component (games/vorlix) too.
#
#   tools/smoke/check_install.sh BUILD_DIR [VERSION]
#
# With VERSION (the project's), the metainfo's newest release, the changelog's newest entry,
# the manual page and `vorlix --version` must carry it.
set -euo pipefail
build=${1:?usage: check_install.sh BUILD_DIR [VERSION]}
version=${2:-}
id=io.github.vorlix.Vorlix

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install $build --prefix $prefix"
    exit 1
fi

# The .deb's own component: the program where Debian puts games.
if ! cmake --install "$build" --prefix "$prefix" --component games >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install $build --prefix $prefix --component games"
    exit 1
fi

for tool in desktop-file-validate appstreamcli dpkg-parsechangelog man; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool not found (tools/setup.sh installs it)"; exit 1; }
done

[[ -x $prefix/bin/vorlix ]] || fail "bin/vorlix is missing or not executable"
[[ -x $prefix/games/vorlix ]] || fail "the games component's games/vorlix is missing or not executable"
[[ ! -e $prefix/games/vorlix || ! -e $prefix/bin/vorlix ]] || cmp -s "$prefix/bin/vorlix" "$prefix/games/vorlix" ||
    fail "bin/vorlix and games/vorlix differ"
if [[ -n $version && -x $prefix/bin/vorlix ]]; then
    answer=$("$prefix/bin/vorlix" --version 2>&1) || fail "vorlix --version exits with status $?"
    [[ $answer == "vorlix $version" ]] || fail "vorlix --version says '$answer', not 'vorlix $version'"
fi
# Every picture and sound the game loads, as in the source tree, and none of their
# sources (the SVGs, the sounds' text sources).
source_assets=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../assets" && pwd)
pictures=0
sounds=0
for asset in "$source_assets"/{sprites,grounds,ui}/*.png "$source_assets"/sounds/*.ogg; do
    [[ -f $asset ]] || continue
    relative=${asset#"$source_assets"/}
    cmp -s "$asset" "$prefix/share/vorlix/assets/$relative" ||
        fail "share/vorlix/assets/$relative is missing or differs from assets/$relative"
    if [[ $asset == *.ogg ]]; then sounds=$((sounds + 1)); else pictures=$((pictures + 1)); fi
done
((pictures > 0)) || fail "no pictures found under $source_assets to compare with"
((sounds > 0)) || fail "no sounds found under $source_assets/sounds to compare with"
[[ ! -e $prefix/share/vorlix/assets/src ]] || fail "the SVG sources were installed with the pictures"
[[ ! -e $prefix/share/vorlix/assets/sounds/src ]] || fail "the sounds' sources were installed with the sounds"

# Width and height of a PNG, from its IHDR chunk; empty when the file is no PNG.
png_size() {
    [[ $(od -An -tx1 -N8 "$1" | tr -d ' \n') == 89504e470d0a1a0a ]] || return 0
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%d %d\n", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

for n in 48 64 128 256 512; do
    icon=$prefix/share/icons/hicolor/${n}x${n}/apps/$id.png
    if [[ ! -f $icon ]]; then
        fail "share/icons/hicolor/${n}x${n}/apps/$id.png is missing"
        continue
    fi
    size=$(png_size "$icon")
    [[ $size == "$n $n" ]] || fail "the ${n}x${n} icon is ${size:-not a PNG}"
done

svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
if [[ ! -f $svg ]]; then
    fail "share/icons/hicolor/scalable/apps/$id.svg is missing"
else
    # Icon themes want a square drawing.
    view_box=$(/usr/bin/python3 - "$svg" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag, root.get("viewBox", ""))
PY
    ) || view_box="unreadable"
    read -r tag x y w h <<<"$view_box"
    if [[ $tag != "{http://www.w3.org/2000/svg}svg" ]]; then
        fail "the scalable icon is no SVG drawing ($view_box)"
    elif [[ -z ${h:-} || $w != "$h" ]]; then
        fail "the scalable icon's viewBox is not square: '$x $y $w ${h:-}'"
    fi
fi

desktop=$prefix/share/applications/$id.desktop
if [[ ! -f $desktop ]]; then
    fail "share/applications/$id.desktop is missing"
else
    # Its warnings count too: they name keys that desktops read differently.
    if ! desktop-file-validate "$desktop" >"$work/validate" 2>&1 || grep -q 'error:\|warning:' "$work/validate"; then
        fail "desktop-file-validate rejects $id.desktop: $(cat "$work/validate")"
    fi
    # The entry must start the installed program with the installed icon.
    for line in "Exec=vorlix" "Icon=$id" "Terminal=false" "Categories=Game;ArcadeGame;"; do
        grep -qxF "$line" "$desktop" || fail "$id.desktop lacks the line $line"
    done
fi

metainfo=$prefix/share/metainfo/$id.metainfo.xml
if [[ ! -f $metainfo ]]; then
    fail "share/metainfo/$id.metainfo.xml is missing"
else
    appstreamcli validate --no-net "$metainfo" >"$work/validate" 2>&1 ||
        fail "appstreamcli rejects $id.metainfo.xml: $(cat "$work/validate")"
    facts=$(/usr/bin/python3 - "$metainfo" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
release = root.find("releases/release")
print(root.findtext("id", ""))
print(root.findtext("launchable", ""))
print("" if release is None else release.get("version", ""))
PY
    ) || facts=$'unreadable\n\n'
    { read -r meta_id; read -r launchable; read -r release; } <<<"$facts"
    [[ $meta_id == "$id" ]] || fail "the metainfo's id is '$meta_id', not $id"
    [[ $launchable == "$id.desktop" ]] || fail "the metainfo launches '$launchable', not $id.desktop"
    if [[ -n $version && $release != "$version" ]]; then
        fail "the metainfo's newest release is '$release', the project's version $version"
    fi
fi

# A gzip file as gzip -9n makes it: no name and no time in its header (bytes 3 to 7).
stamp_free() {
    [[ $(od -An -tx1 -j3 -N5 "$1" | tr -d ' \n') == 0000000000 ]]
}

page=$prefix/share/man/man6/vorlix.6.gz
if [[ ! -f $page ]]; then
    fail "share/man/man6/vorlix.6.gz is missing"
else
    stamp_free "$page" || fail "vorlix.6.gz carries a name or a time in its gzip header"
    # Lintian's own check: man's warnings, rendered as a terminal shows it.
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/man.log" &&
        [[ ! -s $work/man.log ]] || fail "man warns about vorlix.6: $(cat "$work/man.log")"
    LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$page" 2>/dev/null | col -b >"$work/man.txt"
    # Every option --help lists, and the environment and files the game reads.
    options=$("$prefix/bin/vorlix" --help | grep -o '^  --[a-z-]*' | tr -d ' ') || true
    [[ -n $options ]] || fail "vorlix --help lists no option"
    for word in $options VORLIX_FPS_CAP XDG_DATA_HOME XDG_CONFIG_HOME best_scores.txt settings.ini "EXIT STATUS"; do
        grep -qF -- "$word" "$work/man.txt" || fail "the manual page does not mention $word"
    done
    if [[ -n $version ]]; then
        grep -qF "Vorlix $version" "$work/man.txt" || fail "the manual page's footer lacks 'Vorlix $version'"
    fi
fi

doc=$prefix/share/doc/vorlix
if [[ ! -f $doc/copyright ]]; then
    fail "share/doc/vorlix/copyright is missing"
else
    head -n 1 "$doc/copyright" | grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
        fail "the copyright file is not machine-readable (DEP-5): $(head -n 1 "$doc/copyright")"
    grep -qxF "License: Zlib" "$doc/copyright" || fail "the copyright file names no Zlib licence"
    # The licence's text, unindented, is LICENSE's after its copyright line.
    licence=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/LICENSE
    sed -n '/^License: Zlib$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ \.$//; s/^ //' >"$work/licence"
    tail -n +3 "$licence" | cmp -s - "$work/licence" || fail "the copyright file's licence text is not LICENSE's"
fi
if [[ ! -f $doc/changelog.gz ]]; then
    fail "share/doc/vorlix/changelog.gz is missing"
else
    stamp_free "$doc/changelog.gz" || fail "changelog.gz carries a name or a time in its gzip header"
    newest=$(gzip -dc "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version 2>&1) ||
        fail "dpkg-parsechangelog cannot read changelog.gz: $newest"
    if [[ -n $version && $newest != "$version" ]]; then
        fail "the changelog's newest entry is '$newest', the project's version $version"
    fi
fi

if ((failures)); then
    echo "--- installed files"
    (cd "$prefix" && find . -type f | sort)
    exit 1
fi
echo "install layout: every file in place under a temporary prefix, desktop entry and metainfo valid, manual page, copyright and changelog as Debian reads them"
