#!/usr/bin/python3
"""Builds "Hero Of Fools", the show's heavy display face, as a TrueType file.

Every glyph is drawn on a grid: 7 rows from the baseline to the cap height,
2 more below for descenders, one column per pixel. Where two pixels touch only
at a corner, the half cells between them are filled as well, so diagonals run
at a steady slant and round letters get cut corners. The outline is the exact
union of those cells and half cells, traced into clean contours (no overlaps),
so every rasteriser fills it the same way.

usage: make_font.py OUT.ttf
The same source gives the same bytes (fixed timestamps, no dictionary order).
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.agl import UV2AGL

FAMILY = "Hero Of Fools"
CELL_W = 130          # font units per grid column (stems are wider than tall)
CELL_H = 105          # font units per grid row
CAP_ROWS = 7          # rows above the baseline
SIDE = 50             # side bearing on each side, before emboldening
BOLD_X = 24           # every outline moves out by this much sideways...
BOLD_Y = 16           # ...and this much up and down: the face's black weight
UNITS_PER_EM = 1000
ASCENT = 800
DESCENT = 250
FS_SELECTION_BOLD = 1 << 5     # OS/2 fsSelection: bold, and not regular (bit 6)
MAC_STYLE_BOLD = 1 << 0        # head macStyle: bold
FIXED_TIME = 3786825600  # 2024-01-01, seconds since 1904: the same bytes every run

# '#' is a filled cell, anything else empty. Rows run from the cap height
# down; rows past the seventh hang below the baseline. Missing rows are empty.
GLYPHS = {
    ' ': ["..."],
    '!': ["#", "#", "#", "#", "#", ".", "#"],
    '"': ["#.#", "#.#"],
    '#': [".#.#.", "#####", ".#.#.", ".#.#.", ".#.#.", "#####", ".#.#."],
    '$': ["..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."],
    '%': ["##..#", "##.#.", "...#.", "..#..", ".#...", ".#.##", "#..##"],
    '&': [".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"],
    "'": ["#", "#"],
    '(': [".#", "#.", "#.", "#.", "#.", "#.", ".#"],
    ')': ["#.", ".#", ".#", ".#", ".#", ".#", "#."],
    '*': [".....", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "....."],
    '+': [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    ',': ["..", "..", "..", "..", "..", ".#", ".#", "#."],
    '-': ["....", "....", "....", "####"],
    '.': [".", ".", ".", ".", ".", ".", "#"],
    '/': ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
    '0': [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    '1': [".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"],
    '2': [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    '3': ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    '4': ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    '5': ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    '6': [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    '7': ["#####", "....#", "...#.", "..#..", "..#..", "..#..", "..#.."],
    '8': [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    '9': [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    ':': [".", ".", "#", ".", ".", ".", "#"],
    ';': ["..", "..", ".#", "..", "..", ".#", ".#", "#."],
    '<': ["...#", "..#.", ".#..", "#...", ".#..", "..#.", "...#"],
    '=': ["....", "....", "####", "....", "####"],
    '>': ["#...", ".#..", "..#.", "...#", "..#.", ".#..", "#..."],
    '?': [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    '@': [".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".####"],
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'C': [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    'D': ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'F': ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    'G': [".####", "#....", "#....", "#.###", "#...#", "#...#", ".####"],
    'H': ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'I': ["###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"],
    'J': ["....#", "....#", "....#", "....#", "#...#", "#...#", ".###."],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'N': ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'P': ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    'Q': [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'S': [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'U': ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'V': ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    'W': ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    'X': ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    'Y': ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    'Z': ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    '[': ["##", "#.", "#.", "#.", "#.", "#.", "##"],
    '\\': ["#....", "#....", ".#...", "..#..", "...#.", "....#", "....#"],
    ']': ["##", ".#", ".#", ".#", ".#", ".#", "##"],
    '^': ["..#..", ".#.#.", "#...#"],
    '_': [".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####"],
    '`': ["#.", ".#"],
    'a': [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    'b': ["#....", "#....", "####.", "#...#", "#...#", "#...#", "####."],
    'c': [".....", ".....", ".####", "#....", "#....", "#....", ".####"],
    'd': ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    'e': [".....", ".....", ".###.", "#...#", "#####", "#....", ".####"],
    'f': ["..##", ".#..", "####", ".#..", ".#..", ".#..", ".#.."],
    'g': [".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", "####."],
    'h': ["#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"],
    'i': ["#", ".", "#", "#", "#", "#", "#"],
    'j': ["..#", "...", "..#", "..#", "..#", "..#", "..#", "..#", "##."],
    'k': ["#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#"],
    'l': ["#.", "#.", "#.", "#.", "#.", "#.", ".#"],
    'm': [".....", ".....", "####.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    'n': [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"],
    'o': [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    'p': [".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."],
    'q': [".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", "....#"],
    'r': ["....", "....", "#.##", "##..", "#...", "#...", "#..."],
    's': [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    't': [".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##"],
    'u': [".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####"],
    'v': [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'w': [".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    'x': [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    'y': [".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", "####."],
    'z': [".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"],
    '{': ["..##", ".#..", ".#..", "#...", ".#..", ".#..", "..##"],
    '|': ["#", "#", "#", "#", "#", "#", "#", "#", "#"],
    '}': ["##..", "..#.", "..#.", "...#", "..#.", "..#.", "##.."],
    '~': [".....", ".....", ".##..", "#..#.", ".#..#", "..##."],
}
NOTDEF = ["#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"]


def cells_of(rows):
    """The filled cells and half cells of a glyph, as triangles.

    Coordinates are doubled grid units with y up (row 0 on top), so cell
    centres are whole numbers too. Each full cell is four triangles around its
    centre; each triangle is listed clockwise, the TrueType direction for ink.
    """
    height = len(rows)
    filled = {(r, c) for r, row in enumerate(rows) for c, ch in enumerate(row) if ch == '#'}

    def corners(r, c):
        x0, x1 = 2 * c, 2 * c + 2
        y1 = 2 * (CAP_ROWS - r)
        y0 = y1 - 2
        return x0, x1, y0, y1

    # Quarter triangles of a cell, by side: top, right, bottom, left.
    def quarter(r, c, side):
        x0, x1, y0, y1 = corners(r, c)
        m = (x0 + 1, y0 + 1)
        return {
            'top': [(x0, y1), (x1, y1), m],
            'right': [(x1, y1), (x1, y0), m],
            'bottom': [(x1, y0), (x0, y0), m],
            'left': [(x0, y0), (x0, y1), m],
        }[side]

    tris = []
    for (r, c) in sorted(filled):
        for side in ('top', 'right', 'bottom', 'left'):
            tris.append((r, c, side))
    # Half cells between pixels that meet only at a corner.
    for (r, c) in sorted(filled):
        if (r + 1, c + 1) in filled and (r, c + 1) not in filled and (r + 1, c) not in filled:
            tris += [(r, c + 1, 'left'), (r, c + 1, 'bottom'), (r + 1, c, 'top'), (r + 1, c, 'right')]
        if (r + 1, c - 1) in filled and (r, c - 1) not in filled and (r + 1, c) not in filled:
            tris += [(r, c - 1, 'right'), (r, c - 1, 'bottom'), (r + 1, c, 'top'), (r + 1, c, 'left')]
    unique = sorted(set(tris))
    del height
    return [quarter(r, c, side) for (r, c, side) in unique]


def contours_of(rows):
    """Clean boundary loops of the union of a glyph's triangles."""
    edges = {}
    for tri in cells_of(rows):
        for i in range(3):
            a, b = tri[i], tri[(i + 1) % 3]
            if (b, a) in edges:          # shared with a neighbour: inside
                del edges[(b, a)]
            else:
                edges[(a, b)] = True
    outgoing = {}
    for (a, b) in sorted(edges):
        outgoing.setdefault(a, []).append(b)

    def turn(prev, here, nxt):
        # Cross product sign picks the sharpest right turn at a shared vertex,
        # which keeps regions that touch at a point as separate loops.
        ax, ay = here[0] - prev[0], here[1] - prev[1]
        bx, by = nxt[0] - here[0], nxt[1] - here[1]
        return (ax * by - ay * bx, -(ax * bx + ay * by))

    loops = []
    while outgoing:
        start = min(outgoing)
        loop = [start]
        here = outgoing[start].pop(0)
        if not outgoing[start]:
            del outgoing[start]
        prev = start
        while here != start:
            loop.append(here)
            choices = outgoing[here]
            choices.sort(key=lambda n: turn(prev, here, n))
            nxt = choices.pop(0)
            if not choices:
                del outgoing[here]
            prev, here = here, nxt
        loops.append(simplify(loop))
    return loops


def simplify(loop):
    """Drops points that lie on a straight run."""
    out = []
    n = len(loop)
    for i in range(n):
        p, q, r = loop[i - 1], loop[i], loop[(i + 1) % n]
        if (q[0] - p[0]) * (r[1] - q[1]) - (q[1] - p[1]) * (r[0] - q[0]) != 0:
            out.append(q)
    return out


def embolden(pts):
    """Moves every edge of a loop to its left (away from the ink of a
    clockwise outline, into the counter of a hole) and joins neighbours at
    their new intersection. Counters stay open: they are at least one cell,
    far more than twice the offset."""
    n = len(pts)
    shifted = []
    for i in range(n):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
        dx, dy = bx - ax, by - ay
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length, dx / length          # left normal
        ox, oy = nx * BOLD_X, ny * BOLD_Y
        shifted.append(((ax + ox, ay + oy), (bx + ox, by + oy)))
    out = []
    for i in range(n):
        (p1, p2), (q1, q2) = shifted[i - 1], shifted[i]
        d1 = (p2[0] - p1[0], p2[1] - p1[1])
        d2 = (q2[0] - q1[0], q2[1] - q1[1])
        den = d1[0] * d2[1] - d1[1] * d2[0]
        t = ((q1[0] - p1[0]) * d2[1] - (q1[1] - p1[1]) * d2[0]) / den
        out.append((round(p1[0] + t * d1[0]), round(p1[1] + t * d1[1])))
    return out


def draw(rows):
    pen = TTGlyphPen(None)
    width = max(len(r) for r in rows)
    xmin = None
    for loop in contours_of(rows):
        pts = embolden([(SIDE + x * CELL_W / 2, y * CELL_H / 2) for (x, y) in loop])
        lo = min(p[0] for p in pts)
        xmin = lo if xmin is None else min(xmin, lo)
        pen.moveTo(pts[0])
        for p in pts[1:]:
            pen.lineTo(p)
        pen.closePath()
    advance = width * CELL_W + 2 * SIDE
    return pen.glyph(), advance, (xmin if xmin is not None else 0)


def glyph_name(code):
    return UV2AGL.get(code, "uni%04X" % code)


def build(path):
    order = [".notdef"] + [glyph_name(c) for c in range(32, 127)]
    cmap = {c: glyph_name(c) for c in range(32, 127)}
    glyphs, metrics = {}, {}
    g, adv, lsb = draw(NOTDEF)
    glyphs[".notdef"], metrics[".notdef"] = g, (adv, lsb)
    for c in range(32, 127):
        rows = GLYPHS[chr(c)]
        g, adv, lsb = draw(rows)
        name = glyph_name(c)
        glyphs[name] = g
        metrics[name] = (adv, lsb)

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    # The one face of the family is its heaviest, so it is flagged bold in
    # every place renderers look (name, OS/2 fsSelection, head macStyle):
    # a renderer asked for a heavy weight then takes the outlines as they
    # are, where a face flagged regular gets a synthetic bold on top.
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Bold",
        "uniqueFontIdentifier": FAMILY + " Bold 1.0",
        "fullName": FAMILY + " Bold",
        "psName": "HeroOfFools-Bold",
        "version": "Version 1.000",
        "copyright": "Drawn on a grid for the show",
        "typographicFamily": FAMILY,
        "typographicSubfamily": "Black",
    })
    fb.setupOS2(usWeightClass=900, usWidthClass=5,
                sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT,
                sxHeight=5 * CELL_H, sCapHeight=CAP_ROWS * CELL_H,
                achVendID="HOFS", fsType=0, fsSelection=FS_SELECTION_BOLD,
                ulUnicodeRange1=1, ulCodePageRange1=1)
    fb.setupPost()
    fb.setupHead(unitsPerEm=UNITS_PER_EM, created=FIXED_TIME, modified=FIXED_TIME,
                 fontRevision=1.0, macStyle=MAC_STYLE_BOLD)
    fb.font.recalcTimestamp = False
    fb.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_font.py OUT.ttf\n")
        sys.exit(2)
    build(sys.argv[1])
