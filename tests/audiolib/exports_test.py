#!/usr/bin/env python3
"""exports_test.py elf|pe TOOL LIBRARY: the library exports exactly its ten
entry points, the six the show binds and four for tools (nm -D for ELF,
objdump -p for PE)."""
import re
import subprocess
import sys

EXPECTED = {
    "BASS_Init", "BASS_StreamCreateFile", "BASS_Start",
    "BASS_ChannelPlay", "BASS_ChannelGetPosition", "BASS_ChannelBytes2Seconds",
    "BASS_ChannelGetLength", "BASS_ChannelPause", "BASS_ChannelSetPosition", "BASS_Free",
}


def exported(kind, tool, library):
    if kind == "elf":
        out = subprocess.run([tool, "-D", "--defined-only", library], check=True,
                             capture_output=True, text=True).stdout
        # Functions and data; the linker's own _init/_fini are not the library's.
        names = {line.split()[-1] for line in out.splitlines() if re.search(r" [TDBRVW] ", line)}
        return {n.split("@")[0] for n in names} - {"_init", "_fini"}
    out = subprocess.run([tool, "-p", library], check=True, capture_output=True, text=True).stdout
    table = out.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return set()
    names = set()
    for line in table[1].splitlines()[1:]:
        match = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
        if not match:
            break
        names.add(match.group(1))
    return names


def main():
    kind, tool, library = sys.argv[1:4]
    names = exported(kind, tool, library)
    if names != EXPECTED:
        print(f"FAIL {library}: missing {sorted(EXPECTED - names)}, extra {sorted(names - EXPECTED)}")
        print("0 passed, 1 failed")
        return 1
    print(f"{library}: exactly the nine entry points")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
