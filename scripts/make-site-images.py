#!/usr/bin/python3
"""Draws the sample site's pictures into site/images/.

The sixteen tree-line and expander cells (16 x 20) and the three node
pictures (16 x 16) are palette GIFs with a transparent background. The
output is the same bytes on every run, so the generated files are committed
and this script only needs to run again after a change to it.

    make-site-images.py            write the pictures
    make-site-images.py --check    exit 1 if a committed picture differs
    make-site-images.py --out DIR  write somewhere else

Needs Pillow (Debian: python3-pil).
"""

import argparse
import io
import sys
from pathlib import Path

from PIL import Image

# Geometry of a tree-line cell. Rows stack these cells edge to edge and
# columns sit side by side, so everything below is chosen to meet across
# cell borders:
# - the vertical line is at the same x in every cell, so a column of
#   "dotsl" cells and the connectors under one parent form one line;
# - dots are the pixels where x + y is even. The cell's width (16) and
#   height (20) are both even, so this phase is the same in page
#   coordinates as in cell coordinates: a dotted line continues across a
#   row border with no doubled dot and no gap, and the horizontal and
#   vertical dots both hit the crossing pixel (LINE_X + MID_Y is even).
CELL_W, CELL_H = 16, 20
LINE_X = 7          # column of the vertical line (7 pixels left, 8 right)
MID_Y = 9           # row of the horizontal connector and the box centre
BOX = 9             # expander box edge, odd so it has a centre pixel
BOX_HALF = BOX // 2
SIGN_HALF = 2       # plus/minus bars are 5 pixels long, 2 inside the border
assert (LINE_X + MID_Y) % 2 == 0 and CELL_W % 2 == 0 and CELL_H % 2 == 0

TRANSPARENT = (255, 255, 255)  # index 0; its colour shows only where
                               # transparency is ignored

# Tree-line palette: index 0 transparent, then dot, box border, box fill,
# sign.
LINE_PALETTE = [TRANSPARENT, (128, 128, 128), (128, 128, 128), (255, 255, 255), (0, 0, 0)]
DOT, BORDER, FILL, SIGN = 1, 2, 3, 4


def dotted(pixels, x0, y0, x1, y1):
    """Sets the dots of an axis-parallel line from (x0, y0) to (x1, y1)."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if (x + y) % 2 == 0:
                pixels[y][x] = DOT


def line_cell(up, down, right, box=None):
    """One tree-line cell as rows of palette indexes.

    up/down: the vertical line runs from the top edge / to the bottom edge
    (through the middle). right: the horizontal connector runs from the
    crossing to the right edge. box: None, "plus" or "minus", drawn over
    the lines, centred on the crossing.
    """
    pixels = [[0] * CELL_W for _ in range(CELL_H)]
    if up:
        dotted(pixels, LINE_X, 0, LINE_X, MID_Y)
    if down:
        dotted(pixels, LINE_X, MID_Y, LINE_X, CELL_H - 1)
    if right:
        dotted(pixels, LINE_X, MID_Y, CELL_W - 1, MID_Y)
    if box:
        left, top = LINE_X - BOX_HALF, MID_Y - BOX_HALF
        for y in range(top, top + BOX):
            for x in range(left, left + BOX):
                edge = y in (top, top + BOX - 1) or x in (left, left + BOX - 1)
                pixels[y][x] = BORDER if edge else FILL
        for d in range(-SIGN_HALF, SIGN_HALF + 1):
            pixels[MID_Y][LINE_X + d] = SIGN
            if box == "plus":
                pixels[MID_Y + d][LINE_X] = SIGN
    return pixels


# name: (line from the top, line to the bottom, connector, box)
# "t": the first node of the tree, nothing above it; "b": the last sibling,
# nothing below it.
LINE_CELLS = {
    "tv_space.gif": (False, False, False, None),
    "tv_dotsl.gif": (True, True, False, None),
    "tv_dots.gif": (True, True, True, None),
    "tv_dotst.gif": (False, True, True, None),
    "tv_dotsb.gif": (True, False, True, None),
    "tv_dotsbt.gif": (False, False, True, None),
    "tv_plus.gif": (False, False, False, "plus"),
    "tv_minus.gif": (False, False, False, "minus"),
    "tv_plusdots.gif": (True, True, True, "plus"),
    "tv_plusdotst.gif": (False, True, True, "plus"),
    "tv_plusdotsb.gif": (True, False, True, "plus"),
    "tv_plusdotsbt.gif": (False, False, True, "plus"),
    "tv_minusdots.gif": (True, True, True, "minus"),
    "tv_minusdotst.gif": (False, True, True, "minus"),
    "tv_minusdotsb.gif": (True, False, True, "minus"),
    "tv_minusdotsbt.gif": (False, False, True, "minus"),
}

# Node pictures, 16 x 16, one character per pixel; "." is transparent.
FOLDER_COLOURS = {
    "K": (122, 90, 0),      # outline
    "L": (255, 242, 176),   # highlight
    "Y": (245, 200, 66),    # body
    "D": (217, 162, 30),    # shade
}

FOLDER_CLOSED = [
    "................",
    "................",
    "..KKKK..........",
    ".KLLLLK.........",
    "KLLLLLLKKKKKKKK.",
    "KLLLLLLLLLLLLLK.",
    "KLYYYYYYYYYYYDK.",
    "KLYYYYYYYYYYYDK.",
    "KLYYYYYYYYYYYDK.",
    "KLYYYYYYYYYYYDK.",
    "KLYYYYYYYYYYYDK.",
    "KLYYYYYYYYYYYDK.",
    "KLYYYYYYYYYYYDK.",
    "KDDDDDDDDDDDDDK.",
    "KKKKKKKKKKKKKKK.",
    "................",
]

# The back panel as in the closed folder, the front flap tilted forward.
FOLDER_OPEN = [
    "................",
    "................",
    "..KKKK..........",
    ".KLLLLK.........",
    "KLLLLLLKKKKKKK..",
    "KLDDDDDDDDDDDK..",
    "KLDDDDDDDDDDDK..",
    "KDDKKKKKKKKKKKKK",
    "KDDKLLLLLLLLLLLK",
    "KDKLYYYYYYYYYYK.",
    "KDKYYYYYYYYYYYK.",
    "KKLYYYYYYYYYYK..",
    "KKYYYYYYYYYYYK..",
    "KYYYYYYYYYYYK...",
    "KKKKKKKKKKKKK...",
    "................",
]

DOCUMENT_COLOURS = {
    "K": (90, 90, 90),      # outline
    "W": (255, 255, 255),   # paper
    "G": (208, 208, 208),   # folded corner
    "T": (140, 160, 200),   # text lines
}

DOCUMENT = [
    "................",
    "..KKKKKKKK......",
    "..KWWWWWWKK.....",
    "..KWWWWWWKGK....",
    "..KWWWWWWKGGK...",
    "..KWWWWWWKKKKK..",
    "..KWTTTTTTTWWK..",
    "..KWWWWWWWWWWK..",
    "..KWTTTTTTTTWK..",
    "..KWWWWWWWWWWK..",
    "..KWTTTTTTTTWK..",
    "..KWWWWWWWWWWK..",
    "..KWTTTTTWWWWK..",
    "..KWWWWWWWWWWK..",
    "..KKKKKKKKKKKK..",
    "................",
]

NODE_PICTURES = {
    "folder_closed.gif": (FOLDER_CLOSED, FOLDER_COLOURS),
    "folder_open.gif": (FOLDER_OPEN, FOLDER_COLOURS),
    "document.gif": (DOCUMENT, DOCUMENT_COLOURS),
}


def from_art(art, colours):
    """Turns character art into rows of palette indexes and a palette."""
    letters = sorted(colours)  # a fixed order keeps the output stable
    palette = [TRANSPARENT] + [colours[c] for c in letters]
    index = {c: i + 1 for i, c in enumerate(letters)}
    index["."] = 0
    return [[index[c] for c in row] for row in art], palette


def gif_bytes(pixels, palette):
    height, width = len(pixels), len(pixels[0])
    image = Image.new("P", (width, height), 0)
    flat = []
    for colour in palette:
        flat.extend(colour)
    image.putpalette(flat)
    image.putdata([i for row in pixels for i in row])
    out = io.BytesIO()
    # optimize=False: Pillow would otherwise be free to renumber the
    # palette, and index 0 must stay the transparent one.
    image.save(out, format="GIF", transparency=0, optimize=False)
    return out.getvalue()


def all_pictures():
    pictures = {}
    for name, (up, down, right, box) in LINE_CELLS.items():
        pixels = line_cell(up, down, right, box)
        assert len(pixels) == CELL_H and all(len(r) == CELL_W for r in pixels)
        pictures[name] = gif_bytes(pixels, LINE_PALETTE)
    for name, (art, colours) in NODE_PICTURES.items():
        assert len(art) == 16 and all(len(r) == 16 for r in art), name
        pixels, palette = from_art(art, colours)
        pictures[name] = gif_bytes(pixels, palette)
    return pictures


def main():
    default_out = Path(__file__).resolve().parent.parent / "site" / "images"
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=default_out,
                        help="folder to write into (default: site/images)")
    parser.add_argument("--check", action="store_true",
                        help="compare with the files there instead of writing")
    args = parser.parse_args()

    pictures = all_pictures()
    if args.check:
        stale = [n for n, data in pictures.items()
                 if not (args.out / n).is_file() or (args.out / n).read_bytes() != data]
        for name in stale:
            print(f"differs: {name}", file=sys.stderr)
        return 1 if stale else 0

    args.out.mkdir(parents=True, exist_ok=True)
    for name, data in pictures.items():
        (args.out / name).write_bytes(data)
    print(f"wrote {len(pictures)} pictures")
    return 0


if __name__ == "__main__":
    sys.exit(main())
