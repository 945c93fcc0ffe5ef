#!/usr/bin/env python3
"""Writes the seed corpus of png_decode_fuzz: small valid PNGs of every colour
type and bit depth (plain and interlaced, with tRNS and gAMA), each chunk with
its correct CRC, plus a truncated one.

    make_png_corpus.py DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets"))
from png_writer import GREY, GREY_ALPHA, PALETTE, RGB, RGBA, png  # noqa: E402

DEPTHS = {GREY: (1, 2, 4, 8, 16), RGB: (8, 16), PALETTE: (1, 2, 4, 8), GREY_ALPHA: (8, 16), RGBA: (8, 16)}
NAMES = {GREY: "grey", RGB: "rgb", PALETTE: "palette", GREY_ALPHA: "grey_alpha", RGBA: "rgba"}
CHANNELS = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}


def image(colour, depth, width, height):
    """Rows of varied samples, so that every filter and bit is exercised."""
    top = (1 << depth) - 1
    return [[tuple((x * 7 + y * 13 + c * 5) * 37 % (top + 1) for c in range(CHANNELS[colour]))
             for x in range(width)] for y in range(height)]


def seeds():
    for colour, depths in DEPTHS.items():
        for depth in depths:
            name = f"{NAMES[colour]}_{depth}bit"
            rows = image(colour, depth, 9, 7)
            palette = [(i * 40 % 256, i * 90 % 256, i * 150 % 256) for i in range(1 << depth)] \
                if colour == PALETTE else None
            yield name, png(rows, colour, depth, palette=palette)
            yield name + "_interlaced", png(rows, colour, depth, palette=palette, interlaced=True)
    # Transparency chunks and a gamma chunk, which the decoder treats apart.
    yield "palette_4bit_trns", png(image(PALETTE, 4, 5, 3), PALETTE, 4,
                                   palette=[(i * 16, 255 - i * 16, 7) for i in range(16)],
                                   trns=bytes(range(0, 256, 32)))
    yield "grey_8bit_trns", png(image(GREY, 8, 6, 4), GREY, 8, trns=b"\x00\x25")
    yield "rgb_8bit_trns", png(image(RGB, 8, 6, 4), RGB, 8, trns=b"\x00\x25\x00\x4a\x00\x6f")
    yield "rgb_gamma_1", png(image(RGB, 8, 16, 1), RGB, 8, gamma=100000)
    whole = png(image(RGB, 8, 16, 16), RGB, 8)
    yield "truncated", whole[:len(whole) - 30]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    for name, data in seeds():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
