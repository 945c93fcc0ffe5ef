#!/bin/sh
# Starts the show from any directory: it reads res/ and the music relative
# to its working directory, so it runs in the directory this script is in.
cd "$(dirname "$(readlink -f "$0")")" || exit 1
exec ./invite "$@"
