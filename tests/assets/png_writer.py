"""A small PNG writer for test fixtures (standard library only).

Writes any colour type and bit depth, optionally Adam7-interlaced, with
optional tRNS and gAMA chunks. Samples are given as rows of tuples of
integers at the image's bit depth (palette images: indices).
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"

GREY, RGB, PALETTE, GREY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}

ADAM7 = [  # x0, y0, dx, dy
    (0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
    (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2),
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(pixels, depth):
    """Serialises one row of pixels (tuples of samples) at `depth` bits."""
    samples = [s for p in pixels for s in p]
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(samples), per_byte):
        group = samples[i:i + per_byte]
        byte = 0
        for j, s in enumerate(group):
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def scanlines(rows, depth, interlaced):
    """Filter type 0 scanlines, one pass after another when interlaced."""
    if not interlaced:
        return b"".join(b"\0" + pack_row(r, depth) for r in rows)
    out = bytearray()
    height, width = len(rows), len(rows[0])
    for x0, y0, dx, dy in ADAM7:
        for y in range(y0, height, dy):
            sub = [rows[y][x] for x in range(x0, width, dx)]
            if sub:
                out += b"\0" + pack_row(sub, depth)
    return bytes(out)


def png(rows, colour, depth=8, palette=None, trns=None, gamma=None, interlaced=False):
    height, width = len(rows), len(rows[0])
    out = SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                                  1 if interlaced else 0))
    if gamma is not None:
        out += chunk(b"gAMA", struct.pack(">I", gamma))
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(scanlines(rows, depth, interlaced), 9))
    out += chunk(b"IEND", b"")
    return out


def header_only(width, height, colour=RGB, depth=8):
    """A PNG that declares a size and carries one tiny IDAT: a bomb's header."""
    return (SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\0" * 16)) + chunk(b"IEND", b""))
