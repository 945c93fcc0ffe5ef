#!/bin/bash
# wine, with the process's address space laid out without randomisation:
# the command the tests run the Windows build with.
#
# Debian's Wine 8 comes without its preloader, which would reserve the
# addresses Wine needs before anything else is mapped; with randomised
# layouts about one start in 2,000 found the shared user data's address
# taken and ended at once with 1 ("failed to map the shared user data",
# unseen under WINEDEBUG=-all).
source "$(dirname "$0")/services.sh"
wine=$(wine_command wine) || { echo "wine_fixed_layout: no wine (Debian: apt-get install wine)" >&2; exit 127; }
exec setarch "$(uname -m)" -R "$wine" "$@"
