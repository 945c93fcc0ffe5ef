# What the tests run against: a virtual X display (Xvfb with Mesa's software
# OpenGL), a PulseAudio null sink that plays in real time, and a private Wine
# prefix. Sourced by test.sh; start_services exports DISPLAY, PULSE_SERVER,
# WINEPREFIX and WINEDEBUG, stop_services ends what it started.
# SERVICES_MISSING lists, one line each, what could not be started and which
# tests therefore cannot run.

SERVICES_DIR=""
SERVICE_PIDS=()
SERVICES_MISSING=()

# wine_command NAME : the path of one of Wine's commands (wine, wineboot,
# wineserver), or nothing. Debian's package wine64 alone keeps them in
# /usr/lib/wine, off the PATH.
wine_command() {
    local name=$1 candidate
    for candidate in "$name" "/usr/lib/wine/${name}64" "/usr/lib/wine/$name"; do
        if command -v "$candidate" >/dev/null 2>&1; then
            command -v "$candidate"
            return 0
        fi
    done
    return 1
}

start_services() {
    SERVICES_MISSING=()
    SERVICES_DIR=$(mktemp -d /tmp/invite-services.XXXXXX)
    chmod 700 "$SERVICES_DIR"

    # Xvfb picks a free display number itself and writes it to the file.
    # -noreset: a server that starts over whenever its last client leaves
    # refuses a client connecting in that moment (237 of some 3,000 opens
    # with clients coming and going). Without the reset the keyboard focus
    # stays on None once a program that took it has gone; the tests' key
    # helper gives it back to the pointer (tests/shell/display_e2e.py).
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
        3>"$SERVICES_DIR/display" >"$SERVICES_DIR/xvfb.log" 2>&1 &
    SERVICE_PIDS+=($!)
    local i number=""
    for i in $(seq 200); do
        number=$(tr -dc '0-9' <"$SERVICES_DIR/display")
        [ -n "$number" ] && break
        sleep 0.1
    done
    if [ -n "$number" ]; then
        export DISPLAY=":$number"
        log "virtual display $DISPLAY"
    else
        log "Xvfb did not start; display tests will fail"
        SERVICES_MISSING+=("no virtual display: Xvfb did not start (see $SERVICES_DIR/xvfb.log); the display tests cannot run")
    fi

    # A null sink paced by a real clock; the keep-alive stream makes the
    # first device callbacks arrive at once instead of after a second or two.
    export XDG_RUNTIME_DIR="$SERVICES_DIR/runtime"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=false \
        -L "module-null-sink sink_name=nullsink rate=44100" -L module-native-protocol-unix \
        >"$SERVICES_DIR/pulse.log" 2>&1 &
    SERVICE_PIDS+=($!)
    local sink_up=""
    for i in $(seq 50); do
        pactl info >/dev/null 2>&1 && { sink_up=1; break; }
        sleep 0.1
    done
    [ -n "$sink_up" ] || SERVICES_MISSING+=("no audio server: pulseaudio did not start; the tests that play sound cannot run")
    pacat --playback --latency-msec=20 --raw /dev/zero >/dev/null 2>&1 &
    SERVICE_PIDS+=($!)
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"

    export WINEPREFIX="$SERVICES_DIR/wine"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    local wine wineserver
    wine=$(wine_command wine) || wine=""
    wineserver=$(wine_command wineserver) || wineserver=""
    if [ -n "$wine" ]; then
        # One server for the whole run, started before anything uses the
        # prefix: a Wine program started just as an idle server shuts down
        # fails at once without a word (exit 1, nothing on stderr), or with
        # "recvmsg: Connection reset by peer", or hangs. Debian's wineserver
        # command starts every server with -p0 (it ends the moment its last
        # program ends); started after wineboot, the persistent one found
        # wineboot's server still there and never ran, so each Wine program
        # met a server starting or ending (a new one about every second).
        mkdir -p "$WINEPREFIX"
        [ -n "$wineserver" ] && "$wineserver" -p >/dev/null 2>&1
        "$wine" wineboot -i >/dev/null 2>&1 || SERVICES_MISSING+=("no Wine prefix: wineboot failed; the Windows tests cannot run")
        # A Windows program that waits for the whole run: once the last
        # program of a prefix has ended, Wine ends the prefix's own services
        # (services.exe, explorer.exe, rpcss), and the next program to open
        # a sound device starts them again and waits 10 s, twice, for RpcSs
        # ("Failed to start RpcSs service"): every Wine test with sound took
        # 21 s longer after a minute without one (preflight_e2e 431 s
        # against 53). cmd.exe reads a FIFO whose writer never writes.
        mkfifo "$SERVICES_DIR/wine-keepalive"
        sleep infinity >"$SERVICES_DIR/wine-keepalive" &
        SERVICE_PIDS+=($!)
        setarch "$(uname -m)" -R "$wine" cmd.exe <"$SERVICES_DIR/wine-keepalive" >/dev/null 2>&1 &
        SERVICE_PIDS+=($!)
    else
        SERVICES_MISSING+=("no Wine (Debian: apt-get install wine); the Windows tests cannot run")
    fi
}

stop_services() {
    local pid
    local wineserver
    if wineserver=$(wine_command wineserver) && [ -n "${WINEPREFIX:-}" ]; then
        "$wineserver" -k >/dev/null 2>&1 || true
    fi
    for pid in "${SERVICE_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${SERVICE_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    SERVICE_PIDS=()
    [ -n "$SERVICES_DIR" ] && rm -rf "$SERVICES_DIR"
    SERVICES_DIR=""
}
