"""Writes the texture and font fixtures as C++ source (see fixtures.h).

usage: make_fixtures.py OUT.cpp FONT.ttf EMBEDDED_FONT.ttf [PNG_DIR]

Each PNG fixture comes with the bytes the Windows Imaging Component gives
for it when converting to 32bppPBGRA, as measured under Wine: samples
expanded to 8 bits (16-bit ones cut to the high byte), transparency chunks
turned into alpha, gamma chunks ignored, colour premultiplied by alpha and
rounded to the nearest. FONT becomes the font fixture; of EMBEDDED_FONT,
the show's own font, only the design metrics are written (its bytes are
embedded in the program). PNG_DIR, when given, also receives the PNG files
(seeds for the fuzz target).
"""
import io
import struct
import zlib
import logging
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_writer import GREY, GREY_ALPHA, PALETTE, RGB, RGBA, SIGNATURE, chunk, header_only, png  # noqa: E402

from fontTools import subset  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

FONT_FAMILY = "Fixture Sans"


def premultiply(c, a):
    return (c * a + 127) // 255


def bgra(pixels):
    """Straight RGBA 8-bit pixels to the codec's premultiplied BGRA bytes."""
    out = bytearray()
    for r, g, b, a in pixels:
        out += bytes((premultiply(b, a), premultiply(g, a), premultiply(r, a), a))
    return bytes(out)


def flat(rows):
    return [p for row in rows for p in row]


def fixtures():
    """(name, png bytes, width, height, expected RGBA pixels or None, tolerance)."""
    out = []

    rows = [[(x * 60, y * 80, 255 - x * 50, ) for x in range(4)] for y in range(3)]
    out.append(("rgb", png(rows, RGB), 4, 3, [p + (255,) for p in flat(rows)], 0))

    out.append(("rgba_1x1_half", png([[(255, 255, 255, 128)]], RGBA), 1, 1, [(255, 255, 255, 128)], 0))

    # Every colour value against every alpha value: the rounding of the
    # premultiplication, exactly.
    rows = [[(x, 255 - x, (x * 7) & 255, y) for x in range(256)] for y in range(256)]
    out.append(("rgba_all_alphas", png(rows, RGBA), 256, 256, flat(rows), 0))

    palette = [(i * 16, 255 - i * 16, (i * 48) & 255) for i in range(16)]
    alphas = [0, 128, 255, 7]
    rows = [[((x + y) % 16,) for x in range(5)] for y in range(3)]
    expected = [palette[i] + (alphas[i] if i < len(alphas) else 255,) for (i,) in flat(rows)]
    out.append(("palette_4bit_trns", png(rows, PALETTE, 4, palette=palette, trns=bytes(alphas)), 5, 3, expected, 0))

    palette = [(i, 255 - i, (i * 3) & 255) for i in range(256)]
    rows = [[(x,) for x in range(256)]]
    out.append(("palette_8bit_trns", png(rows, PALETTE, 8, palette=palette, trns=bytes(range(256))), 256, 1,
                [palette[x] + (x,) for x in range(256)], 0))

    rows = [[(x * 16 + y,) for x in range(16)] for y in range(2)]
    out.append(("grey", png(rows, GREY), 16, 2, [(v, v, v, 255) for (v,) in flat(rows)], 0))

    rows = [[(x,) for x in range(16)]]
    out.append(("grey_4bit", png(rows, GREY, 4), 16, 1, [(v * 17,) * 3 + (255,) for (v,) in flat(rows)], 0))

    rows = [[(x * 17,) for x in range(16)]]
    out.append(("grey_trns", png(rows, GREY, 8, trns=bytes([0, 34])), 16, 1,
                [(v, v, v, 0 if v == 34 else 255) for (v,) in flat(rows)], 0))

    rows = [[(x * 16, y * 16 + 15) for x in range(16)] for y in range(16)]
    out.append(("grey_alpha", png(rows, GREY_ALPHA), 16, 16, [(v, v, v, a) for v, a in flat(rows)], 0))

    rows = [[(x * 23 % 256, 9, 200) for x in range(12)]]
    out.append(("rgb_trns", png(rows, RGB, 8, trns=bytes([0, 46, 0, 9, 0, 200])), 12, 1,
                [p + (0 if p[0] == 46 else 255,) for p in flat(rows)], 0))

    # 16-bit samples, low bytes chosen to tell cutting from rounding.
    rows = [[((x * 4099 + y * 131) & 0xFFFF, (x * 257 + 0x80) & 0xFFFF, (y * 8191 + 0xFF) & 0xFFFF)
             for x in range(16)] for y in range(16)]
    out.append(("rgb_16bit", png(rows, RGB, 16), 16, 16, [tuple(v >> 8 for v in p) + (255,) for p in flat(rows)], 0))

    rows = [[((x * 4099 + y) & 0xFFFF,) for x in range(16)] for y in range(16)]
    out.append(("grey_16bit", png(rows, GREY, 16), 16, 16, [(v >> 8,) * 3 + (255,) for (v,) in flat(rows)], 0))

    rows = [[((x * 4099) & 0xFFFF, 0xFF80, (y * 4099 + 0x80) & 0xFFFF, (y * 4352 + x * 17) & 0xFFFF)
             for x in range(16)] for y in range(16)]
    out.append(("rgba_16bit", png(rows, RGBA, 16), 16, 16, [tuple(v >> 8 for v in p) for p in flat(rows)], 1))

    rows = [[((x * 4099) & 0xFFFF, (y * 4352 + 0x7F) & 0xFFFF) for x in range(16)] for y in range(16)]
    out.append(("grey_alpha_16bit", png(rows, GREY_ALPHA, 16), 16, 16,
                [(v >> 8,) * 3 + (a >> 8,) for v, a in flat(rows)], 1))

    rows = [[(x * 20 % 256, y * 30 % 256, (x + y) * 5 % 256, (x * y * 3) % 256) for x in range(13)] for y in range(11)]
    out.append(("rgba_interlaced", png(rows, RGBA, interlaced=True), 13, 11, flat(rows), 0))

    # Four opaque quadrants, red and green above blue and white: which way
    # up and round an image is drawn (the show's render tests use it as a
    # text page).
    rows = [[(255, 0, 0, 255) if x < 4 else (0, 255, 0, 255) for x in range(8)] for _ in range(4)]
    rows += [[(0, 0, 255, 255) if x < 4 else (255, 255, 255, 255) for x in range(8)] for _ in range(4)]
    out.append(("quadrants", png(rows, RGBA), 8, 8, flat(rows), 0))

    # A gamma of 1.0 that libpng would apply and the codec does not.
    rows = [[(x * 16, x * 16, 255 - x * 16) for x in range(16)]]
    out.append(("rgb_gamma_1", png(rows, RGB, gamma=100000), 16, 1, [p + (255,) for p in flat(rows)], 0))

    good = png([[(x * 16, 0, 0) for x in range(16)] for _ in range(16)], RGB)
    out.append(("not_png", b"GIF89a this is not a PNG at all", 0, 0, None, 0))
    out.append(("empty", b"", 0, 0, None, 0))
    out.append(("truncated", good[:len(good) - 30], 0, 0, None, 0))
    idat = good.index(b"IDAT") - 4
    garbage = good[:idat] + chunk(b"IDAT", b"\x78\x9c" + bytes(range(40))) + chunk(b"IEND", b"")
    out.append(("corrupt_deflate", garbage, 0, 0, None, 0))
    out.append(("side_too_large", header_only(20000, 8), 0, 0, None, 0))
    out.append(("too_many_pixels", header_only(8200, 8200), 0, 0, None, 0))
    return out


def page_bomb(side=8192):
    """A page of side × side one-bit grey pixels, all black: 8 KB that
    decode to 256 MiB of pixels."""
    rows = (b"\0" + bytes(side // 8)) * side
    return (SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, GREY, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def page_png(width, height, idat_data, colour=RGBA, interlaced=False, idat_pieces=1):
    """A PNG of the given header around `idat_data`, the compressed stream
    as it is (split over `idat_pieces` IDAT chunks)."""
    head = SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, int(interlaced)))
    step = max(1, -(-len(idat_data) // idat_pieces))
    body = b"".join(chunk(b"IDAT", idat_data[i:i + step]) for i in range(0, len(idat_data), step))
    return head + body + chunk(b"IEND", b"")


def deflate(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY, extra=b"", extra_zeros=0):
    """A zlib stream of `data`, then of `extra` and `extra_zeros` zero bytes
    in the same stream."""
    z = zlib.compressobj(level, zlib.DEFLATED, 15, 9, strategy)
    out = z.compress(data) + z.compress(extra)
    block = bytes(1 << 20)
    for _ in range(extra_zeros >> 20):
        out += z.compress(block)
    return out + z.flush()


def rows_of(width, height, channels=4, seed=7):
    """Filter-0 rows of a pattern that compresses like a real page."""
    row = bytes((x * 37 + seed) & 0xFF for x in range(width * channels))
    return b"".join(b"\0" + row[y % 7:] + row[:y % 7] for y in range(height))


def interlaced_rows(width, height):
    out = b""
    for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                           (0, 1, 1, 2)]:
        w = len(range(x0, width, dx))
        for _ in range(y0, height, dy):
            if w:
                out += b"\0" + bytes(range(w * 3))[:w * 3]
    return out


def data_end_fixtures():
    """(name, PNG, whether its data ends with its rows) for the data check."""
    page = rows_of(1024, 512)
    small = rows_of(33, 17)
    exact = deflate(page)
    return [
        ("page_exact", page_png(1024, 512, exact), True),
        ("stored_exact", page_png(33, 17, deflate(small, level=0)), True),
        ("fixed_codes_exact", page_png(33, 17, deflate(small, strategy=zlib.Z_FIXED)), True),
        ("interlaced_exact", page_png(13, 11, deflate(interlaced_rows(13, 11)), colour=RGB, interlaced=True), True),
        ("split_over_many_idat", page_png(1024, 512, exact, idat_pieces=97), True),
        ("rows_short", page_png(1024, 512, deflate(page[:-4097])), True),  # the decoder says so
        ("stream_cut_short", page_png(1024, 512, exact[:len(exact) // 2]), True),
        ("one_byte_more", page_png(1024, 512, deflate(page, extra=b"\0")), False),
        ("expands_past_rows", page_png(1024, 512, deflate(page, level=9, extra_zeros=64 << 20)), False),
        ("stored_past_rows", page_png(33, 17, deflate(small + bytes(100), level=0)), False),
        ("bytes_after_stream_end", page_png(1024, 512, exact + b"junk"), False),
    ]


def page_data_bomb():
    """A page of 1024 × 512 pixels whose data expands to 256 MiB past its
    rows (a quarter of a megabyte of file)."""
    return page_png(1024, 512, deflate(rows_of(1024, 512), level=9, extra_zeros=256 << 20))


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 24):
        lines.append("    " + ", ".join(str(b) for b in data[i:i + 24]) + ",")
    return "{\n" + "\n".join(lines) + "\n}" if data else "{0}"


def font_fixture(path):
    logging.getLogger("fontTools").setLevel(logging.ERROR)  # it reports tables it drops
    font = TTFont(path)
    # Printable ASCII and the rest of the Windows ANSI page keep it small.
    options = subset.Options()
    options.name_IDs = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=list(range(32, 127)) + list(range(0xA0, 0x100))
                       + [0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                          0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178])
    subsetter.subset(font)
    for record in font["name"].names:
        if record.nameID in (1, 4, 16):
            record.string = FONT_FAMILY if record.nameID != 4 else FONT_FAMILY
        elif record.nameID == 6:
            record.string = FONT_FAMILY.replace(" ", "")
    buffer = io.BytesIO()
    font.save(buffer)
    data = buffer.getvalue()
    return (data, font["head"].unitsPerEm, font["OS/2"].usWeightClass) + design_metrics(font)


def design_metrics(font):
    """Advance, top and bottom of the outline of codes 0..127, font units."""
    cmap = font.getBestCmap()
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    advance, y_max, y_min = [], [], []
    for code in range(128):
        name = cmap.get(code, ".notdef")
        advance.append(hmtx[name][0])
        glyph = glyf[name]
        has_outline = glyph.numberOfContours != 0
        if has_outline:
            glyph.recalcBounds(glyf)
        y_max.append(glyph.yMax if has_outline else 0)
        y_min.append(glyph.yMin if has_outline else 0)
    return advance, y_max, y_min


def main():
    out_path, font_path, embedded_font_path = sys.argv[1], sys.argv[2], sys.argv[3]
    png_dir = sys.argv[4] if len(sys.argv) > 4 else None
    parts = ['// Generated by make_fixtures.py; do not edit.', '#include "fixtures.h"', '',
             '#include <cstdio>', '#include <cstdlib>', '#include <cstring>', '']
    table = []
    for i, (name, data, width, height, pixels, tolerance) in enumerate(fixtures()):
        parts.append(f"static const unsigned char png{i}[] = {c_bytes(data)};")
        expected = "nullptr"
        if pixels is not None:
            assert len(pixels) == width * height, name
            parts.append(f"static const unsigned char bgra{i}[] = {c_bytes(bgra(pixels))};")
            expected = f"bgra{i}"
        table.append(f'    {{"{name}", png{i}, {len(data)}, {width}, {height}, {expected}, {tolerance}}},')
        if png_dir:
            os.makedirs(png_dir, exist_ok=True)
            with open(os.path.join(png_dir, name + ".png"), "wb") as f:
                f.write(data)
    bomb = page_bomb()
    parts.append(f"const unsigned char PAGE_BOMB_PNG[] = {c_bytes(bomb)};")
    parts.append(f"const uint32_t PAGE_BOMB_LENGTH = {len(bomb)};")
    data_bomb = page_data_bomb()
    parts.append(f"const unsigned char PAGE_DATA_BOMB_PNG[] = {c_bytes(data_bomb)};")
    parts.append(f"const uint32_t PAGE_DATA_BOMB_LENGTH = {len(data_bomb)};")
    ends = []
    for i, (name, data, fine) in enumerate(data_end_fixtures()):
        parts.append(f"static const unsigned char dataEnd{i}[] = {c_bytes(data)};")
        ends.append(f'    {{"{name}", dataEnd{i}, {len(data)}, {"true" if fine else "false"}}},')
    parts.append("const PngDataEndFixture PNG_DATA_END_FIXTURES[] = {\n" + "\n".join(ends) + "\n};")
    parts.append("const int PNG_DATA_END_FIXTURE_COUNT = int(sizeof PNG_DATA_END_FIXTURES / "
                 "sizeof PNG_DATA_END_FIXTURES[0]);")
    parts.append("const PngFixture PNG_FIXTURES[] = {\n" + "\n".join(table) + "\n};")
    parts.append("const int PNG_FIXTURE_COUNT = int(sizeof PNG_FIXTURES / sizeof PNG_FIXTURES[0]);")
    parts.append("""
const PngFixture& pngFixture(const char* name)
{
    for (const PngFixture& f : PNG_FIXTURES)
        if (strcmp(f.name, name) == 0)
            return f;
    fprintf(stderr, "no fixture named %s\\n", name);
    abort();
}
""")
    data, upem, weight, advance, y_max, y_min = font_fixture(font_path)
    ints = lambda values: "{" + ", ".join(str(v) for v in values) + "}"  # noqa: E731
    parts.append(f"static const unsigned char fontBytes[] = {c_bytes(data)};")
    parts.append(f'const FontFixture FIXTURE_FONT = {{fontBytes, {len(data)}, "{FONT_FAMILY}", {upem}, {weight},\n'
                 f'    {ints(advance)},\n    {ints(y_max)},\n    {ints(y_min)}}};')
    embedded = TTFont(embedded_font_path)
    advance, y_max, y_min = design_metrics(embedded)
    parts.append(f'const FontFixture EMBEDDED_FONT_METRICS = {{nullptr, 0, "{embedded["name"].getDebugName(1)}", '
                 f'{embedded["head"].unitsPerEm}, {embedded["OS/2"].usWeightClass},\n'
                 f'    {ints(advance)},\n    {ints(y_max)},\n    {ints(y_min)}}};')
    text = "\n".join(parts) + "\n"
    # Rewrite only on change, so that a rebuild recompiles nothing.
    if not os.path.exists(out_path) or open(out_path).read() != text:
        with open(out_path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
