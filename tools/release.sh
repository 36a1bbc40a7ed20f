#!/usr/bin/env bash
# Makes the release files of the checked-out commit in dist/: the .deb, the .tar.gz, the
# browser build zipped (vorlix-web-<version>.zip) and SHA256SUMS. Installs what it needs,
# builds in release mode (build/package) and checks what it made: lintian on the .deb,
# the unpacked .deb's program finding its pictures from /usr/games, no folder of this
# machine in the programs.
#
#   bash tools/release.sh                        everything
#   bash tools/release.sh --no-web               without the browser build (quicker)
#   bash tools/release.sh --check-reproducible   builds the commit twice, in two temporary
#                                                folders at different times, and compares
#                                                their SHA256SUMS (with --no-web: without
#                                                the browser build)
#
# The files are dated by SOURCE_DATE_EPOCH, the commit's date unless set; two builds of one
# commit give the same bytes (docs/release.md).
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# The .deb's ar headers carry its members' modes, which follow the umask.
umask 022

web=1
check=0
for option in "$@"; do
    case $option in
    --no-web) web=0 ;;
    --check-reproducible) check=1 ;;
    *)
        echo "vorlix: unknown option '$option' (tools/release.sh takes --no-web and --check-reproducible)" >&2
        exit 2
        ;;
    esac
done

setup=(--release)
((web)) && setup+=(--web)
bash tools/setup.sh "${setup[@]}"

# The commit's date, or SOURCE_DATE_EPOCH as given (a tree exported from git has no history).
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    if ! SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || [[ -z $SOURCE_DATE_EPOCH ]]; then
        echo "vorlix: no git commit to date the release: set SOURCE_DATE_EPOCH" >&2
        exit 1
    fi
fi
if [[ ! $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]]; then
    echo "vorlix: SOURCE_DATE_EPOCH must be a whole number of seconds, not '$SOURCE_DATE_EPOCH'" >&2
    exit 1
fi
export SOURCE_DATE_EPOCH

# Builds the commit twice from `git archive`, in two folders of different depths one after
# the other, and compares what each made.
check_reproducible() {
    local commit work status=0
    commit=$(git -C "$root" rev-parse HEAD) || {
        echo "vorlix: --check-reproducible builds a git commit, and $root is no git checkout" >&2
        exit 1
    }
    if [[ -n $(git -C "$root" status --porcelain --untracked-files=no) ]]; then
        echo "vorlix: uncommitted changes are left out: the check builds commit ${commit:0:12}" >&2
    fi
    work=$(mktemp -d "${TMPDIR:-/tmp}/vorlix-reproducible-XXXXXX")
    local first=$work/a/vorlix second=$work/second/folder/vorlix-${commit:0:12}
    local options=()
    ((web)) || options+=(--no-web)
    local tree start
    for tree in "$first" "$second"; do
        mkdir -p "$tree"
        git -C "$root" archive "$commit" | tar -x -C "$tree"
        echo "=== Building ${commit:0:12} in $tree"
        start=$SECONDS
        (cd "$tree" && bash tools/release.sh "${options[@]}") >"$tree.log" 2>&1 || {
            tail -n 30 "$tree.log"
            echo "vorlix: the build in $tree failed (its log: $tree.log)" >&2
            exit 1
        }
        echo "    built in $((SECONDS - start)) s"
    done
    echo "=== $first/dist/SHA256SUMS"
    cat "$first/dist/SHA256SUMS"
    echo "=== $second/dist/SHA256SUMS"
    cat "$second/dist/SHA256SUMS"
    if cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"; then
        echo "Reproducible: both builds of ${commit:0:12} made the same files, byte for byte."
        rm -rf "$work"
    else
        echo "vorlix: the two builds of ${commit:0:12} differ; both are kept in $work" >&2
        status=1
    fi
    exit "$status"
}
((check)) && check_reproducible

build=$root/build/package
dist=$root/dist

# Debian's hardening flags (the optimisation stays CMake's release -O3); the build's own
# folders are mapped away by VORLIX_PACKAGE_BUILD.
flags() {
    local flag kept=()
    for flag in $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); do
        [[ $flag == -g || $flag == -O? ]] || kept+=("$flag")
    done
    echo "${kept[*]}"
}
start=$SECONDS
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLIX_BUILD_TESTS=OFF \
    -DVORLIX_PACKAGE_BUILD=ON -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
cmake --build "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$build"/vorlix[-_]*.{deb,tar.gz}
(cd "$build" && cpack -G "DEB;TGZ")
deb=$build/vorlix_${version}_amd64.deb
tgz=$build/vorlix-$version-Linux.tar.gz
echo "Packages built in $((SECONDS - start)) s"

# The .deb as Debian's tools see it, then its program run from where the package puts it.
lintian --fail-on error,warning "$deb"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
program=$unpacked/usr/games/vorlix
answer=$("$program" --version)
if [[ $answer != "vorlix $version" ]]; then
    echo "vorlix: the packaged program says '$answer' to --version, not 'vorlix $version'" >&2
    exit 1
fi
printf 'vorlix-replay 1\nseed 1\nend 0\n' >"$unpacked/empty.replay"
if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$program" --replay "$unpacked/empty.replay" --headless \
    >"$unpacked/replay.log" 2>&1; then
    cat "$unpacked/replay.log"
    echo "vorlix: the packaged program does not start from /usr/games with its pictures in /usr/share/vorlix" >&2
    exit 1
fi
if strings -a "$program" | grep -qF "$root"; then
    echo "vorlix: the packaged program names the build's folder $root" >&2
    exit 1
fi

rm -rf "$dist" && mkdir -p "$dist"
cp "$deb" "$tgz" "$dist/"

if ((web)); then
    bash tools/web.sh build
    if grep -qF "$root" build/web/vorlix.js build/web/vorlix.wasm; then
        echo "vorlix: the browser build names the build's folder $root" >&2
        exit 1
    fi
    # Sorted, dated by SOURCE_DATE_EPOCH, without the folder's own owners or modes.
    bash tools/web.sh package "$dist" >/dev/null
fi

(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "Release $version in $dist (dated $(date -u -d "@$SOURCE_DATE_EPOCH" +%F), in $((SECONDS - start)) s):"
cat "$dist/SHA256SUMS"
