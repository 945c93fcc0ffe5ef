# Shared by run.sh and test.sh: package installation and builds.
# Sourced, not run.

# Packages that building and running the show need.
BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config python3 python3-fonttools
    libsdl2-dev libglu1-mesa-dev libxcb-glx0-dev libpng-dev libfreetype-dev libmpg123-dev lame
    xvfb ffmpeg ccache
)
# Packages that only the tests, the Windows build and the benchmarks need.
# On Debian 12 `wine64` alone puts no wine, wineboot or wineserver on the
# PATH; those commands come with the package `wine`.
TEST_PACKAGES=(
    mingw-w64 wine wine64 googletest libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xdotool x11-apps x11-utils imagemagick mesa-utils pulseaudio pulseaudio-utils sox
    fonts-dejavu-core python3-numpy
)

log() { printf '%s\n' "$*" >&2; }

# install_packages PKG... : installs those that are missing (apt-get,
# non-interactive); does nothing when all are present.
install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    log "installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq &&
        "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build_preset PRESET [CMAKE ARGS...] : configures and builds one preset,
# with as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says (cmake's own
# variable; one per processor and two more when it is unset).
build_preset() {
    local preset=$1
    shift
    local jobs=()
    if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
        [[ $CMAKE_BUILD_PARALLEL_LEVEL =~ ^[1-9][0-9]*$ ]] || {
            log "CMAKE_BUILD_PARALLEL_LEVEL wants a number of jobs, not \"$CMAKE_BUILD_PARALLEL_LEVEL\""
            return 1
        }
        jobs=(--parallel "$CMAKE_BUILD_PARALLEL_LEVEL")
    fi
    cmake --preset "$preset" "$@" >/dev/null && cmake --build --preset "$preset" ${jobs[@]+"${jobs[@]}"}
}

# video_name [CAPTURE OPTIONS...] : the name of a render, without folder or
# extension: "invite" for the whole show with capture's defaults, otherwise
# "invite-" and the options given, in a form safe for a file name
# (invite-1280x720-30fps-from1024-to1536). Other options add nothing.
video_name() {
    local name=invite text
    while [ $# -gt 0 ]; do
        case $1 in
            --size) name+="-${2:-}" ;;
            --fps) name+="-${2:-}fps" ;;
            --from) name+="-from${2:-}" ;;
            --to) name+="-to${2:-}" ;;
            --timeline) text=${2:-}; text=${text##*/}; name+="-${text%.*}" ;;
            *) shift; continue ;;
        esac
        [ $# -ge 2 ] || break
        shift 2
    done
    printf '%s\n' "${name//[^A-Za-z0-9._-]/_}"
}

# free_video_path DIR NAME : DIR/NAME.mp4, or the first of DIR/NAME-2.mp4,
# DIR/NAME-3.mp4 ... that is not there (nothing of that name, not even a
# dangling link), so that a render never replaces another.
free_video_path() {
    local path=$1/$2.mp4 n=2
    while [ -e "$path" ] || [ -L "$path" ]; do
        path=$1/$2-$n.mp4
        n=$((n + 1))
    done
    printf '%s\n' "$path"
}

# display_available : true when the show's window can open here: DISPLAY or
# WAYLAND_DISPLAY is set and SDL reaches a display with it (the same test the
# show makes at start, without making a window: SDL's offscreen and dummy
# drivers show nothing, so finding only those counts as no display).
display_available() {
    [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || return 1
    python3 - <<'PY' 2>/dev/null
import ctypes, sys
sdl = ctypes.CDLL("libSDL2-2.0.so.0")
sdl.SDL_GetCurrentVideoDriver.restype = ctypes.c_char_p
SDL_INIT_VIDEO = 0x20
ok = sdl.SDL_Init(SDL_INIT_VIDEO) == 0 and sdl.SDL_GetCurrentVideoDriver() not in (b"offscreen", b"dummy")
sdl.SDL_Quit()
sys.exit(0 if ok else 1)
PY
}
