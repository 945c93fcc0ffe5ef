#!/usr/bin/env bash
# Makes the release packages, each a directory that runs where it is
# unpacked: dist/chromatide2027-invite-win64.zip and
# dist/chromatide2027-invite-linux-x86_64.tar.gz, each holding one folder of
# its own name.
# Installs what is missing, builds the linux and windows presets, renders the
# screenshots with the capture tool on a virtual display of its own, and
# packs. docs/release.md says what goes in and why.
#
#   scripts/package.sh [--no-build] [--only linux|windows] [--out DIR]
#                      [--linux-build DIR] [--windows-build DIR] [--row ROW]
#
#   --no-build       pack what the builds hold (the package tests do this)
#   --only           make one of the two packages
#   --out            where the archives go (default dist/)
#   --linux-build    the Linux build (default build/linux); its capture tool
#                    renders the screenshots for both packages
#   --windows-build  the Windows build (default build/windows)
#   --row            the row the screenshots show
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"

# The party and the production: the archives and their folders are named
# after them, so that a download folder or a compo machine full of entries
# tells them apart.
production=chromatide2027-invite
# A row where the set, the scroll text and the info panel are all in view.
screenshot_row=1180
build=1
only=""
out="$root/dist"
linux_build="$root/build/linux"
windows_build="$root/build/windows"
usage="usage: scripts/package.sh [--no-build] [--only linux|windows] [--out DIR] [--linux-build DIR] [--windows-build DIR] [--row ROW]"
while [ $# -gt 0 ]; do
    case $1 in
        --no-build) build=0; shift; continue ;;
        --only | --out | --linux-build | --windows-build | --row)
            if [ $# -lt 2 ]; then
                log "package: $1 wants a value; $usage"
                exit 2
            fi ;;
        *) log "package: unknown argument \"$1\"; $usage"; exit 2 ;;
    esac
    case $1 in
        --only) only=$2 ;;
        --out) out=$2 ;;
        --linux-build) linux_build=$2 ;;
        --windows-build) windows_build=$2 ;;
        --row) screenshot_row=$2 ;;
    esac
    shift 2
done
case $only in
    "" | linux | windows) ;;
    *) log "package: --only wants linux or windows, not \"$only\""; exit 2 ;;
esac
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }

if [ "$build" = 1 ]; then
    install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    cd "$root"
    build_preset linux
    want windows && build_preset windows
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d /tmp/invite-release-pack.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Every file is dated by the last commit, so that packing the same tree twice
# gives the same bytes.
stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)

# The screenshots: the show at one row, drawn by the capture tool in a
# full-screen window of a 1920 x 1080 virtual display of our own (whatever
# display the caller has), and the same picture at 160 x 90.
render_screenshots() {
    local shots=$work/shots
    mkdir -p "$shots"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local number="" i
    for i in $(seq 200); do
        number=$(tr -dc '0-9' <"$work/display")
        [ -n "$number" ] && break
        sleep 0.1
    done
    [ -n "$number" ] || { log "package: the virtual display did not start"; return 1; }
    (cd "$linux_build/bin" && DISPLAY=":$number" ./capture stills "$shots" "$screenshot_row" >/dev/null)
    kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    mv "$shots/row_$screenshot_row.png" "$shots/screenshot.png"
    # No time stamps in the file: the same picture gives the same bytes.
    convert "$shots/screenshot.png" -resize '160x90!' -strip -define png:exclude-chunks=date,time \
        "$shots/screenshot-160x90.png"
}

# refuse PATH : one line naming what PATH is instead of a regular file, and
# exit 1. A FIFO would stop cp or the archiver for good, and a device never
# ends.
refuse() {
    local path=$1 kind="not a regular file"
    if [ ! -e "$path" ] && [ ! -L "$path" ]; then kind="missing"
    elif [ -p "$path" ]; then kind="a FIFO"
    elif [ -c "$path" ] || [ -b "$path" ]; then kind="a device"
    elif [ -S "$path" ]; then kind="a socket"
    elif [ -d "$path" ]; then kind="a directory"
    elif [ -L "$path" ]; then kind="a symbolic link"
    fi
    log "package: \"$path\" is $kind; only regular files are packed"
    exit 1
}

# require_regular FILE... : each is a regular file (or a link to one).
require_regular() {
    local path
    for path in "$@"; do
        [ -f "$path" ] || refuse "$path"
    done
}

# require_regular_tree DIR : a directory holding only regular files and
# directories.
require_regular_tree() {
    [ -d "$1" ] && [ ! -L "$1" ] || refuse "$1"
    local odd
    odd=$(find "$1" ! -type f ! -type d -print -quit)
    [ -z "$odd" ] || refuse "$odd"
}

# stage DIR BIN : the files both packages share, from the build's bin/.
stage_common() {
    local dir=$1 bin=$2
    mkdir -p "$dir"
    cp "$bin/Vantrel - Duskwave.mp3" "$dir/"
    cp -r "$bin/res" "$dir/res"
    cp "$root/release/invite.nfo" "$root/release/file_id.diz" "$dir/"
    cp "$work/shots/screenshot.png" "$work/shots/screenshot-160x90.png" "$dir/"
}

# The shared libraries that `ldd` names for the given programs, as
# "soname path" lines, except those that every Debian 12 desktop has.
libraries_to_ship() {
    local system=$root/release/linux_system_libraries
    ldd "$@" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | sort -u |
        while read -r soname path; do
            grep -qxF "$soname" <(grep -v '^#' "$system") || echo "$soname $path"
        done
}

pack_linux() {
    local name=$production-linux-x86_64 bin=$linux_build/bin
    local dir=$work/$name
    stage_common "$dir" "$bin"
    cp "$bin/invite" "$bin/preflight" "$bin/libbass.so" "$dir/"
    # The builds keep their debugging information; the package does not.
    strip --strip-unneeded "$dir/invite" "$dir/preflight" "$dir/libbass.so"
    cp "$root/release/run.sh" "$dir/"
    local soname path
    while read -r soname path; do
        cp -L "$path" "$dir/$soname"
    done < <(libraries_to_ship "$bin/invite" "$bin/preflight" "$bin/libbass.so")
    python3 "$root/scripts/archive.py" tar "$dir" "$out/$name.tar.gz" "$stamp"
    log "package: $out/$name.tar.gz"
}

pack_windows() {
    local name=$production-win64 bin=$windows_build/bin
    local dir=$work/$name
    stage_common "$dir" "$bin"
    cp "$bin/invite.exe" "$bin/preflight.exe" "$bin/BASS.DLL" "$dir/"
    # Dated by the commit too: strip writes a time into the PE header.
    SOURCE_DATE_EPOCH=$stamp x86_64-w64-mingw32-strip --strip-unneeded "$dir/invite.exe" "$dir/preflight.exe" \
        "$dir/BASS.DLL"
    python3 "$root/scripts/archive.py" zip "$dir" "$out/$name.zip" "$stamp"
    log "package: $out/$name.zip"
}

# Every file packed, checked before anything is drawn or copied.
for_package() {
    local bin=$1
    shift
    require_regular_tree "$bin/res"
    require_regular "$bin/Vantrel - Duskwave.mp3" "${@/#/$bin/}"
}
want linux && for_package "$linux_build/bin" invite preflight libbass.so
want windows && for_package "$windows_build/bin" invite.exe preflight.exe BASS.DLL
render_screenshots
want linux && pack_linux
want windows && pack_windows
exit 0
