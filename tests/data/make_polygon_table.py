#!/usr/bin/python3
"""Writes polygon_shapely.txt: random simple polygons with results computed by
Shapely (GEOS), the independent reference for the polygon tests.

Run from this folder with Debian's python3-shapely:  /usr/bin/python3 make_polygon_table.py

Line format (coordinates written with repr, so they read back exactly):
  P <outer count> <hole count> <convex 0/1>
  O x0 y0 x1 y1 ...            outer ring, counter-clockwise, no closing point
  H x0 y0 ...                  one line per hole, clockwise, no closing point
  A area cx cy                 outer ring alone
  F area cx cy                 outer ring minus its holes
  C x y inside                 containment in the outer ring alone
  T a b c area                 area of the outer ring where a*x + b*y + c <= 0
  E                            end of the polygon
"""
import math
import random

from shapely.geometry import Point, Polygon, box
from shapely.geometry.polygon import orient
from shapely.ops import unary_union

rng = random.Random(20240611)


def star(n, cx=0.0, cy=0.0, rmin=0.2, rmax=1.0, scale=1.0):
    pts = []
    for i in range(n):
        a = 2 * math.pi * (i + 0.8 * rng.random()) / n
        r = scale * rng.uniform(rmin, rmax)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def union_of_boxes(grid=False):
    """Boxes at random places, or on a grid of 0.25 (exactly collinear corners,
    reflex corners lying on diagonals, corners that run straight on)."""
    def coord(lo, hi):
        v = rng.uniform(lo, hi)
        return round(v * 4) / 4 if grid else v
    while True:
        boxes = []
        for _ in range(rng.randint(4, 12 if grid else 9)):
            x, y = coord(-1, 1), coord(-1, 1)
            boxes.append(box(x, y, x + coord(0.25, 0.9), y + coord(0.25, 0.9)))
        u = unary_union(boxes)
        if u.geom_type == "MultiPolygon":
            u = max(u.geoms, key=lambda g: g.area)
        if not grid:
            u = u.simplify(0)
        if not u.is_valid:
            continue
        rings = [u.exterior] + list(u.interiors)
        # Rings must keep clear of one another: a hole touching the outer ring
        # is a different (pinched) kind of polygon.
        ok = all(rings[i].distance(rings[j]) > 1e-3 for i in range(len(rings)) for j in range(i + 1, len(rings)))
        if ok:
            return u


def star_with_holes():
    while True:
        outer = Polygon(star(rng.randint(8, 30), rmin=0.6, rmax=1.0, scale=2.0))
        if not outer.is_valid:
            continue
        holes = []
        for _ in range(rng.randint(1, 7)):
            for _attempt in range(50):
                c = (rng.uniform(-1.2, 1.2), rng.uniform(-1.2, 1.2))
                h = Polygon(star(rng.randint(3, 12), c[0], c[1], 0.3, 1.0, 0.3))
                if not h.is_valid:
                    continue
                if not outer.buffer(-1e-2).contains(h):
                    continue
                if any(h.distance(Polygon(o)) < 1e-2 for o in holes):
                    continue
                holes.append(list(h.exterior.coords)[:-1])
                break
        if holes:
            return Polygon(list(outer.exterior.coords), holes)


def fmt(v):
    return repr(float(v))


def ring_text(tag, coords):
    coords = list(coords)
    if coords[0] == coords[-1]:
        coords = coords[:-1]
    return tag + " " + " ".join(fmt(x) + " " + fmt(y) for x, y in coords)


def emit(out, poly):
    poly = orient(poly, 1.0)  # outer counter-clockwise, holes clockwise
    outer = Polygon(poly.exterior)
    convex = abs(outer.convex_hull.area - outer.area) <= 1e-12 * outer.area
    out.write("P %d %d %d\n" % (len(poly.exterior.coords) - 1, len(poly.interiors), 1 if convex else 0))
    out.write(ring_text("O", poly.exterior.coords) + "\n")
    for h in poly.interiors:
        out.write(ring_text("H", h.coords) + "\n")
    c = outer.centroid
    out.write("A %s %s %s\n" % (fmt(outer.area), fmt(c.x), fmt(c.y)))
    c = poly.centroid
    out.write("F %s %s %s\n" % (fmt(poly.area), fmt(c.x), fmt(c.y)))
    minx, miny, maxx, maxy = outer.bounds
    written = 0
    while written < 25:
        p = Point(rng.uniform(minx - 0.1, maxx + 0.1), rng.uniform(miny - 0.1, maxy + 0.1))
        if outer.exterior.distance(p) < 1e-6:
            continue
        out.write("C %s %s %d\n" % (fmt(p.x), fmt(p.y), 1 if outer.contains(p) else 0))
        written += 1
    for _ in range(4):
        ang = rng.uniform(0, 2 * math.pi)
        a, b = math.cos(ang), math.sin(ang)
        # A line through a random interior point of the box.
        px, py = rng.uniform(minx, maxx), rng.uniform(miny, maxy)
        cc = -(a * px + b * py)
        big = 100.0
        # The half-plane a*x + b*y + c <= 0 as a large polygon.
        tx, ty = -b, a
        p0 = (px + big * tx, py + big * ty)
        p1 = (px - big * tx, py - big * ty)
        half = Polygon([p0, p1, (p1[0] - big * a, p1[1] - big * b), (p0[0] - big * a, p0[1] - big * b)])
        out.write("T %s %s %s %s\n" % (fmt(a), fmt(b), fmt(cc), fmt(outer.intersection(half).area)))
    out.write("E\n")


def main():
    with open("polygon_shapely.txt", "w") as out:
        out.write("# Generated by make_polygon_table.py with Shapely; do not edit.\n")
        count = 0
        while count < 60:
            pts = star(3 + count % 38, rmin=0.05 if count % 3 else 0.5)
            poly = Polygon(pts)
            if not poly.is_valid or poly.area < 1e-3:
                continue
            emit(out, poly)
            count += 1
        for _ in range(25):
            emit(out, union_of_boxes())
        for _ in range(25):
            emit(out, union_of_boxes(grid=True))
        for _ in range(25):
            emit(out, star_with_holes())


if __name__ == "__main__":
    main()
