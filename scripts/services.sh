# What the tests run against: a virtual X display (Xvfb with Mesa's software
# OpenGL), a PulseAudio null sink that plays in real time, and a private Wine
# prefix. Sourced by test.sh; start_services exports DISPLAY, PULSE_SERVER,
# WINEPREFIX and WINEDEBUG, stop_services ends what it started.

SERVICES_DIR=""
SERVICE_PIDS=()

start_services() {
    SERVICES_DIR=$(mktemp -d /tmp/invite-services.XXXXXX)
    chmod 700 "$SERVICES_DIR"

    # Xvfb picks a free display number itself and writes it to the file.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp \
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
    fi

    # A null sink paced by a real clock; the keep-alive stream makes the
    # first device callbacks arrive at once instead of after a second or two.
    export XDG_RUNTIME_DIR="$SERVICES_DIR/runtime"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=false \
        -L "module-null-sink sink_name=nullsink rate=44100" -L module-native-protocol-unix \
        >"$SERVICES_DIR/pulse.log" 2>&1 &
    SERVICE_PIDS+=($!)
    for i in $(seq 50); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    pacat --playback --latency-msec=20 --raw /dev/zero >/dev/null 2>&1 &
    SERVICE_PIDS+=($!)
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"

    export WINEPREFIX="$SERVICES_DIR/wine"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if command -v wineboot >/dev/null; then
        wineboot -i >/dev/null 2>&1 || log "wine prefix creation failed"
        # One server for the whole run: a Wine program started just as an
        # idle server shuts down can fail at once, without a word.
        wineserver -p >/dev/null 2>&1 || true
    fi
}

stop_services() {
    local pid
    if command -v wineserver >/dev/null && [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k >/dev/null 2>&1 || true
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
