#!/usr/bin/env bash
# Runs every test: installs what they need, builds the Linux, Windows,
# sanitizer and fuzzing builds, starts a virtual display and an audio sink,
# runs all tests and benchmark smoke runs, and ends with "N passed, N failed".
# Exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
source scripts/services.sh

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" || { log "package installation failed"; echo "0 passed, 1 failed"; exit 1; }

passed=0
failed=0
failures=()

# run_ctest PRESET [CTEST ARGS...] : adds the preset's results to the totals.
run_ctest() {
    local preset=$1
    shift
    local output
    output=$(ctest --preset "$preset" --timeout 600 "$@" 2>&1)
    printf '%s\n' "$output"
    local summary
    summary=$(printf '%s\n' "$output" | grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' | tail -1)
    if [ -z "$summary" ]; then
        if printf '%s\n' "$output" | grep -q 'No tests were found'; then return; fi
        # Say why: ctest's last error line (a test program that could not
        # be listed, say) rather than only that the summary is missing.
        local why
        why=$(printf '%s\n' "$output" | grep -iE 'error|could not|not found|no such' | tail -1)
        failed=$((failed + 1)); failures+=("ctest $preset: no summary${why:+: $why}"); return
    fi
    local bad total
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    [ "$bad" -gt 0 ] && failures+=("$preset: $bad failed")
}

# build PRESET : a build that fails counts as one failure.
build() {
    log "== building $1"
    if ! build_preset "$@" -DWARNINGS_AS_ERRORS=ON; then
        failed=$((failed + 1))
        failures+=("build $1")
        return 1
    fi
}

start_services
trap stop_services EXIT
# A service that did not start fails its group with one line saying which
# tool is missing (its tests fail too, each on its own).
for missing in "${SERVICES_MISSING[@]}"; do
    failed=$((failed + 1))
    failures+=("$missing")
done

# timed STEP... : runs the step and logs how long it took (the figures in
# docs/performance.md come from these lines).
timed() {
    local start=$SECONDS
    "$@"
    local status=$?
    log "-- $* took $((SECONDS - start)) s"
    return $status
}

timed build linux && timed run_ctest linux -j2
timed build windows && timed run_ctest windows -j2
timed build asan && timed run_ctest asan -j2
timed build fuzz && timed run_ctest fuzz
command -v ccache >/dev/null && log "$(ccache --show-stats 2>/dev/null | grep -iE 'hits|misses' | tr -s ' ' | paste -sd ';')"

stop_services
trap - EXIT

for f in "${failures[@]}"; do log "FAILED: $f"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
