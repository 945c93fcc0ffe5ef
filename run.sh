#!/usr/bin/env bash
# Builds and runs what exists of the show: installs what is missing,
# configures and builds the Linux build, then runs it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

install_packages "${BUILD_PACKAGES[@]}"
build_preset linux >/dev/null

bin=build/linux/bin
if [ -x "$bin/invite" ]; then
    cd "$bin"
    exec ./invite
fi

# The show itself is not built yet: run the track tool on a sample timeline.
echo "The show is not built yet; this ran the track tool, $bin/trackc:"
sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
cat >"$sample/camera.txt" <<'TRACK'
# row   value   shape
0       0.0     smooth
64      2.5     ease-in
128     -1.0    linear
192     0.0     hold
TRACK
"$bin/trackc" compile "$sample/camera.txt" "$sample/sync_cam.x.qavo"
echo "\$ trackc dump sync_cam.x.qavo"
"$bin/trackc" dump "$sample/sync_cam.x.qavo"
echo "\$ trackc eval sync_cam.x.qavo 0 32 64 96.5 160 200"
"$bin/trackc" eval "$sample/sync_cam.x.qavo" 0 32 64 96.5 160 200
