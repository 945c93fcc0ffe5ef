#!/usr/bin/env bash
# Builds and runs the show: installs what is missing, builds the Linux build,
# then plays the show where there is a display, or renders it off screen to
# a video with its music where there is none.
#
#     ./run.sh                                play (or render where there is no display)
#     ./run.sh --video [--out FILE] [OPTIONS] render even where there is a display;
#                                             OPTIONS are capture's: --size WxH, --fps N,
#                                             --from ROW, --to ROW, --timeline FILE, --verbose
#
# A render never replaces another by surprise: the whole show at 1080p60 goes
# to build/invite.mp4, any other to a name made of its options
# (build/invite-1280x720-30fps.mp4); when that file is there already the
# render takes the next free number (build/invite-1280x720-30fps-2.mp4).
# --out FILE names the file, and replaces FILE if it is there. FILE and the
# file of --timeline are taken from the directory run.sh was started in.
#
# CMAKE_BUILD_PARALLEL_LEVEL=N limits the build to N jobs (one per processor
# otherwise).
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
source scripts/common.sh

say() { printf 'run.sh: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

# absolute PATH : PATH as seen from the directory run.sh was started in.
absolute() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s/%s\n' "$caller" "$1" ;; esac; }

video=0
out=""
options=() # capture's, with the caller's paths made absolute (capture runs in bin/)
if [ "${1:-}" = "--video" ]; then
    video=1
    shift
    while [ $# -gt 0 ]; do
        case $1 in
            --out)
                [ $# -ge 2 ] && [ -n "$2" ] || die "--out wants a file name"
                out=$2
                shift 2 ;;
            --timeline)
                [ $# -ge 2 ] || die "--timeline wants a file"
                options+=("$1" "$(absolute "$2")")
                shift 2 ;;
            *)
                options+=("$1")
                shift ;;
        esac
    done
elif [ $# -gt 0 ]; then
    die "unknown argument \"$1\" (./run.sh plays the show; ./run.sh --video [--out FILE] [capture options] renders it)"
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

if [ -n "$out" ]; then
    target=$(absolute "$out")
else
    name=$(video_name ${options[@]+"${options[@]}"})
    out=$(free_video_path build "$name")
    target=$PWD/$out
    if [ "$out" != "build/$name.mp4" ]; then
        say "build/$name.mp4 is there already (an earlier render); this one goes to $out (--video --out FILE names the file and replaces it)"
    fi
fi
say "rendering the show off screen to $out, picture and music frame-exact"
if ! (cd "$bin" && ./capture video "$target" ${options[@]+"${options[@]}"}); then
    die "rendering failed (see the line above); nothing was written to $out"
fi
say "done: $out"
say "watch it with:  mpv $(printf '%q' "$out")   (or: ffplay -autoexit $(printf '%q' "$out"))"
