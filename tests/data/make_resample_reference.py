#!/usr/bin/python3
"""Writes resample_pillow.txt: small pictures resampled by Pillow (PIL), the
independent reference for the resampler tests.

Run from this folder with Debian's python3-pil:  /usr/bin/python3 make_resample_reference.py

The program's resampler maps output pixel i to source position i * r with
r = (SW - 1) / (DW - 1) (first and last pixel centres meet), while Pillow maps
pixel centres. Pillow's `box` argument moves its mapping onto ours: outputs
1 .. DW - 2 are asked for with box x0 = 0.5 + 0.5 r, x1 = x0 + (DW - 2) r
(and the same for rows), so reference pixel (i, j) is the program's pixel
(i + 1, j + 1). The first and last output rows and columns are left out
because Pillow's box may not reach outside the picture.

Line format:
  C <name> <filter> <SW> <SH> <DW> <DH>    filter: LANCZOS, BILINEAR or BICUBIC
  S <hex of one source row, RGB bytes>     SH lines
  R <hex of one reference row, RGB bytes>  DH - 2 lines of DW - 2 pixels
  E
"""
import math

from PIL import Image


def noise(w, h):
    return [[tuple(((x * 97 + y * 57 + c * 31) * (x * 13 + y * 29 + c * 7 + 1)) % 256 for c in range(3))
             for x in range(w)] for y in range(h)]


def edges(w, h):
    return [[(255 * (((x // 5) + (y // 5)) % 2), 0 if x < w // 2 else 255, 255 if x > y else 0)
             for x in range(w)] for y in range(h)]


def smooth(w, h):
    def v(x, y, c):
        return int(round(128 + 100 * math.sin(x * 0.15 + c) * math.cos(y * 0.1 - c)))
    return [[tuple(v(x, y, c) for c in range(3)) for x in range(w)] for y in range(h)]


CASES = [
    ("noise", noise, "LANCZOS", 23, 17, 57, 41),
    ("noise", noise, "LANCZOS", 64, 48, 13, 9),
    ("edges", edges, "LANCZOS", 40, 30, 97, 71),
    ("edges", edges, "BILINEAR", 40, 30, 97, 71),
    ("noise", noise, "BILINEAR", 64, 48, 21, 17),
    ("smooth", smooth, "BICUBIC", 32, 24, 77, 53),
    ("smooth", smooth, "BICUBIC", 96, 64, 29, 19),
]

FILTERS = {"LANCZOS": Image.LANCZOS, "BILINEAR": Image.BILINEAR, "BICUBIC": Image.BICUBIC}


def main():
    out = []
    for name, make, flt, sw, sh, dw, dh in CASES:
        rows = make(sw, sh)
        im = Image.frombytes("RGB", (sw, sh), bytes(v for row in rows for px in row for v in px))
        rx = (sw - 1) / (dw - 1)
        ry = (sh - 1) / (dh - 1)
        x0 = 0.5 + 0.5 * rx
        y0 = 0.5 + 0.5 * ry
        box = (x0, y0, x0 + (dw - 2) * rx, y0 + (dh - 2) * ry)
        ref = im.resize((dw - 2, dh - 2), FILTERS[flt], box=box)
        out.append("C %s %s %d %d %d %d" % (name, flt, sw, sh, dw, dh))
        for row in rows:
            out.append("S " + bytes(v for px in row for v in px).hex())
        data = ref.tobytes()
        stride = (dw - 2) * 3
        for y in range(dh - 2):
            out.append("R " + data[y * stride:(y + 1) * stride].hex())
        out.append("E")
    with open("resample_pillow.txt", "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
