#!/usr/bin/python3
"""Writes matrix_reference.txt: square matrices with their inverses computed
by numpy.linalg.inv (LAPACK's LU with partial pivoting) as an independent
reference for the dense matrix inversion.

Cases: random matrices of several sizes; badly scaled ones (a whole matrix of
tiny numbers, rows and columns scaled by powers of ten over sixteen decades);
nearly singular ones of known condition number (orthogonal Q times a diagonal
of singular values falling to 1e-8, 1e-10 and 1e-12 times Q transposed); the
two small matrices an absolute elimination threshold got wrong; and
singular ones of small integers (a row a sum of others, so that elimination
in floating point gives an exact zero pivot), which must give no inverse.

Each case: "case NAME N COND" (COND the 2-norm condition number; "singular"
for no inverse), N lines of the matrix, then N lines of the inverse (none for
singular cases). Numbers are written with 17 significant digits, so they read
back to the same doubles.

Run: /usr/bin/python3 tests/data/make_matrix_reference.py > tests/data/matrix_reference.txt
"""
import numpy as np

rng = np.random.default_rng(20261217)


def row(values):
    return " ".join("%.17g" % v for v in values)


def case(name, a, singular=False):
    a = np.asarray(a, dtype=float)
    n = a.shape[0]
    if singular:
        assert np.linalg.matrix_rank(a) < n
        print("case %s %d singular" % (name, n))
        for r in a:
            print(row(r))
        return
    cond = np.linalg.cond(a)
    print("case %s %d %.6g" % (name, n, cond))
    for r in a:
        print(row(r))
    for r in np.linalg.inv(a):
        print(row(r))


def orthogonal(n):
    q, r = np.linalg.qr(rng.standard_normal((n, n)))
    return q * np.sign(np.diag(r))


print("# Reference inverses from numpy.linalg.inv; written by make_matrix_reference.py")
for n in (2, 3, 5, 8, 12):
    case("random%d" % n, rng.uniform(-1.0, 1.0, (n, n)))

case("tiny", 1e-9 * rng.uniform(-1.0, 1.0, (4, 4)))
rows = 10.0 ** rng.integers(-8, 9, 6)
case("rows_scaled", rows[:, None] * rng.uniform(-1.0, 1.0, (6, 6)))
cols = 10.0 ** rng.integers(-8, 9, 6)
case("columns_scaled", rng.uniform(-1.0, 1.0, (6, 6)) * cols[None, :])
case("graded", np.diag(10.0 ** np.arange(-6, 6, 2.0)) @ rng.uniform(0.5, 1.5, (6, 6)))

for exponent in (8, 10, 12):
    n = 6
    q = orthogonal(n)
    s = np.logspace(0, -exponent, n)
    case("near_singular_1e%d" % exponent, (q * s) @ q.T)

case("small_below_pivot", [[1.0, 0.0], [5e-7, 1.0]])
case("small_matrix", [[2e-6, 1e-6], [1e-6, 2e-6]])
case("small_diagonal", [[1e-7, 0.0], [0.0, 1.0]])

case("dependent_rows", [[1, 2, 3], [4, 5, 6], [5, 7, 9]], singular=True)
case("dependent_columns", [[2, 1, 3, 0], [1, 0, 1, 2], [0, 3, 3, 1], [4, 1, 5, 1]], singular=True)
