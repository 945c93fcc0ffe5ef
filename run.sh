#!/usr/bin/env bash
# Builds and runs the show: installs what is missing, builds the Linux build,
# then plays the show where there is a display, or renders it off screen to
# build/invite.mp4 with its music where there is none.
#
#     ./run.sh                       play (or render where there is no display)
#     ./run.sh --video [OPTIONS]     render even where there is a display;
#                                    OPTIONS are capture's: --size WxH, --fps N,
#                                    --from ROW, --to ROW, --verbose
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

say() { printf 'run.sh: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

video=0
if [ "${1:-}" = "--video" ]; then
    video=1
    shift
elif [ $# -gt 0 ]; then
    die "unknown argument \"$1\" (./run.sh plays the show; ./run.sh --video [capture options] renders it)"
fi

say "checking the packages the build needs"
install_packages "${BUILD_PACKAGES[@]}" ||
    die "installing packages failed (apt-get needs root or sudo); the list is BUILD_PACKAGES in scripts/common.sh"

log_file=build/run-build.log
mkdir -p build
say "building the Linux build in build/linux (the first build generates all content: several minutes)"
if ! build_preset linux >"$log_file" 2>&1; then
    tail -n 30 "$log_file" >&2
    die "the build failed; the whole log is $log_file"
fi

bin=build/linux/bin
if [ "$video" -eq 0 ]; then
    if display_available; then
        say "playing the show on the display (Escape or a right click ends it)"
        cd "$bin"
        exec ./invite
    fi
    say "no display here (DISPLAY and WAYLAND_DISPLAY unset, or it cannot be opened): rendering a video instead"
fi

out=$PWD/build/invite.mp4
say "rendering the show off screen to build/invite.mp4, picture and music frame-exact"
if ! (cd "$bin" && ./capture video "$out" "$@"); then
    die "rendering failed (see the line above); nothing was written to build/invite.mp4"
fi
say "done: $out"
say "watch it with:  mpv build/invite.mp4   (or: ffplay -autoexit build/invite.mp4)"
