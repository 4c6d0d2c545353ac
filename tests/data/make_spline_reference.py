#!/usr/bin/python3
"""Writes spline_reference.txt: interpolating cubic splines through 3D points
with centripetal parameters (cumulative square roots of the chord lengths,
normalised), evaluated by SciPy's CubicSpline as an independent reference.

Cases: natural ends; prescribed first derivatives at both ends; a prescribed
start with a natural end; a knuckle (two independent natural splines that
meet at the knuckle point); a longer irregular curve. Each case lists its end
conditions, its points with knuckle flags and (t, x, y, z) samples, including
parameters slightly outside 0..1 (the end pieces extrapolated).

Run: /usr/bin/python3 tests/data/make_spline_reference.py > tests/data/spline_reference.txt
"""
import math

import numpy as np
from scipy.interpolate import CubicSpline


def parameters(points):
    chords = [math.sqrt(math.dist(points[i - 1], points[i])) for i in range(1, len(points))]
    total = sum(chords)
    t = [0.0]
    s = 0.0
    for c in chords[:-1]:
        s += c
        t.append(s / total)
    t.append(1.0)
    return np.array(t)


def spline(t, p, start=None, end=None):
    """start/end: None for natural, else the first derivative per coordinate."""
    splines = []
    for c in range(3):
        bc0 = (2, 0.0) if start is None else (1, start[c])
        bc1 = (2, 0.0) if end is None else (1, end[c])
        splines.append(CubicSpline(t, p[:, c], bc_type=(bc0, bc1)))
    return lambda x: [float(s(x)) for s in splines]


def samples(t):
    values = [-0.1, -0.01, 0.0, 1.0, 1.01, 1.1]
    values += list(t)
    for i in range(1, len(t)):
        for f in (0.13, 0.5, 0.87):
            values.append(t[i - 1] + f * (t[i] - t[i - 1]))
    return sorted(values)


def emit(name, points, knuckles, start, end, evaluate, t):
    print(f"case {name}")
    flags = []
    for cond in (start, end):
        for c in range(3):
            flags.append("0 0" if cond is None else f"1 {cond[c]!r}")
    print("ends " + " ".join(flags))
    for p, k in zip(points, knuckles):
        print(f"point {p[0]!r} {p[1]!r} {p[2]!r} {int(k)}")
    for x in samples(t):
        v = evaluate(x)
        print(f"eval {x!r} {v[0]!r} {v[1]!r} {v[2]!r}")
    print("end")


def simple_case(name, points, start=None, end=None):
    p = np.array(points, dtype=float)
    t = parameters(points)
    emit(name, points, [0] * len(points), start, end, spline(t, p, start, end), t)


def knuckle_case(name, points, knuckle):
    p = np.array(points, dtype=float)
    t = parameters(points)
    first = spline(t[: knuckle + 1], p[: knuckle + 1])
    second = spline(t[knuckle:], p[knuckle:])
    flags = [1 if i == knuckle else 0 for i in range(len(points))]
    emit(name, points, flags, None, None, lambda x: first(x) if x <= t[knuckle] else second(x), t)


print("# Reference values from SciPy CubicSpline; written by make_spline_reference.py")
base = [(0.0, 0.0, 0.0), (1.0, 0.6, 0.1), (2.5, 1.1, 0.3), (3.1, 2.9, 0.2),
        (4.0, 3.2, 1.4), (6.2, 2.5, 1.9), (7.0, 0.4, 2.2), (8.5, -0.3, 2.0)]
simple_case("natural", base)
simple_case("prescribed", base, start=(1.5, -0.5, 0.25), end=(0.0, 2.0, -1.0))
simple_case("prescribed-start", base, start=(4.0, 4.0, 0.0))
simple_case("two-points-prescribed", [(0.0, 0.0, 0.0), (1.0, 1.0, 0.0)], start=(1.0, 0.0, 0.0))
knuckle_case("knuckle", base[:7], 3)
rng = np.random.default_rng(20240611)
long_points = [(float(i * 0.7 + rng.uniform(-0.2, 0.2)), float(3 * math.sin(i / 5.0) + rng.uniform(-0.1, 0.1)),
                float(i * i / 100.0)) for i in range(40)]
simple_case("long", long_points)
