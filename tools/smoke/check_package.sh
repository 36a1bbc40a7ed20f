#!/usr/bin/env bash
# Makes the .deb and the .tar.gz of a built tree twice, into two temporary folders, a second
# apart and under umasks 022 and 027, and checks that both times give the same bytes (the
# .deb's members: its ar headers carry the files' modes, hence the umask, which
# tools/release.sh sets to 022); then that the .deb has the layout Debian wants: the
# program in /usr/games (nothing in /usr/bin), the manual page, the copyright file and the
# changelog, every folder 0755, section games and the project's version.
#
#   tools/smoke/check_package.sh BUILD_DIR VERSION
#
# The light part of the reproducibility check: the full one builds the commit twice
# (bash tools/release.sh --check-reproducible, docs/release.md).
set -euo pipefail
build=${1:?usage: check_package.sh BUILD_DIR VERSION}
version=${2:?usage: check_package.sh BUILD_DIR VERSION}
build=$(cd "$build" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Any fixed date: the packages' times come from it alone.
export SOURCE_DATE_EPOCH=1700000000
for run in first second; do
    [[ $run == first ]] && mask=022 || { mask=027; sleep 1; }
    if ! (umask "$mask" && cd "$build" && cpack -G "DEB;TGZ" -B "$work/$run") >"$work/$run.log" 2>&1; then
        cat "$work/$run.log"
        echo "FAIL: cpack -G 'DEB;TGZ' in $build"
        exit 1
    fi
done

deb=vorlix_${version}_amd64.deb
tgz=vorlix-$version-Linux.tar.gz
for package in "$deb" "$tgz"; do
    if [[ ! -f $work/first/$package || ! -f $work/second/$package ]]; then
        fail "cpack made no $package: $(cd "$work/first" && ls)"
    elif [[ $package == "$tgz" ]]; then
        cmp -s "$work/first/$package" "$work/second/$package" ||
            fail "$package differs between two runs of cpack on the same build"
    else
        for member in debian-binary control.tar.gz data.tar.gz; do
            cmp -s <(ar p "$work/first/$package" "$member") <(ar p "$work/second/$package" "$member") ||
                fail "$package's $member differs between two runs of cpack on the same build"
        done
    fi
done

if [[ -f $work/second/$deb ]]; then
    dpkg-deb -c "$work/second/$deb" | awk '{ print $1, $6 }' >"$work/contents"
    for entry in "-rwxr-xr-x ./usr/games/vorlix" "-rw-r--r-- ./usr/share/man/man6/vorlix.6.gz" \
        "-rw-r--r-- ./usr/share/doc/vorlix/copyright" "-rw-r--r-- ./usr/share/doc/vorlix/changelog.gz" \
        "-rw-r--r-- ./usr/share/vorlix/assets/sprites/fire.png"; do
        grep -qxF -- "$entry" "$work/contents" || fail "the .deb lacks $entry"
    done
    ! grep -q ' ./usr/bin/' "$work/contents" || fail "the .deb puts something in /usr/bin"
    ! grep -v '^d' "$work/contents" | grep -vq '^-rw-r--r-- \|^-rwxr-xr-x ' ||
        fail "the .deb has files of other modes: $(grep -v '^d\|^-rw-r--r-- \|^-rwxr-xr-x ' "$work/contents")"
    ! grep '^d' "$work/contents" | grep -vq '^drwxr-xr-x ' || fail "the .deb has folders other than 0755"
    dpkg-deb -f "$work/second/$deb" >"$work/control"
    for field in "Package: vorlix" "Version: $version" "Section: games" "Architecture: amd64"; do
        grep -qxF "$field" "$work/control" || fail "the .deb's control lacks '$field'"
    done
fi
if [[ -f $work/second/$tgz ]]; then
    tar -tzf "$work/second/$tgz" >"$work/archive"
    grep -qxF "vorlix-$version-Linux/bin/vorlix" "$work/archive" ||
        fail "the .tar.gz lacks vorlix-$version-Linux/bin/vorlix"
fi

if ((failures)); then
    exit 1
fi
echo "packages: the .deb and the .tar.gz the same twice over, the .deb in Debian's layout"
