#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the table of non-negative least-squares cases with scipy.optimize.nnls's answers.

  nnls_cases.py OUT        writes the table
  nnls_cases.py --check T  recomputes the answers with the installed scipy and compares them
                           with table T (exit 77 when scipy is missing)

Each case: a line "case NAME ROWS COLS FULLRANK", ROWS lines of A, one line of b, one line of
scipy's x and one line with scipy's residual norm; numbers with 17 significant digits.
"""
import sys

try:
    import numpy as np
    from scipy.optimize import nnls
except ImportError:
    print("scipy is not installed; nothing checked")
    sys.exit(77)


def cases():
    rng = np.random.default_rng(20261218)
    out = []
    for k in range(8):  # random, over-determined, many constraints active
        m, n = rng.integers(5, 40), rng.integers(2, 12)
        out.append((f"random{k}", rng.normal(size=(m, n)), rng.normal(size=m)))
    for k in range(3):  # under-determined
        m, n = rng.integers(3, 8), rng.integers(9, 15)
        out.append((f"wide{k}", rng.normal(size=(m, n)), rng.normal(size=m)))
    for k in range(6):  # non-negative, sparse, like fragment patterns
        m, n = 100, 25
        a = rng.random((m, n)) * (rng.random((m, n)) < 0.08)
        x = rng.random(n) * (rng.random(n) < 0.4)
        out.append((f"patterns{k}", a, a @ x + 0.01 * rng.normal(size=m)))
    for k, cond in enumerate([1e3, 1e5, 1e6]):  # ill-conditioned: singular values spread
        m, n = 30, 8
        u, _ = np.linalg.qr(rng.normal(size=(m, n)))
        v, _ = np.linalg.qr(rng.normal(size=(n, n)))
        s = np.logspace(0, -np.log10(cond), n)
        out.append((f"illcond{k}", u @ np.diag(s) @ v.T, rng.normal(size=m)))
    for k in range(3):  # nearly parallel columns
        m, n = 20, 5
        a = rng.random((m, n))
        a[:, 1] = a[:, 0] * (1 + 1e-4 * rng.normal(size=m))
        out.append((f"parallel{k}", a, a @ rng.random(n)))
    # Rank-deficient: a repeated column, a zero column, a sum of two columns.
    a = rng.random((15, 6))
    a[:, 3] = a[:, 1]
    out.append(("repeated", a, rng.random(15)))
    a = rng.random((15, 6))
    a[:, 2] = 0
    out.append(("zerocolumn", a, rng.random(15)))
    a = rng.random((15, 6))
    a[:, 5] = a[:, 0] + a[:, 4]
    out.append(("dependent", a, a @ np.array([1, 0.5, 0, 0.2, 0.3, 0.7])))
    a = rng.random((10, 4))
    out.append(("allnegative", a, -rng.random(10)))
    out.append(("zerorhs", a, np.zeros(10)))
    return out


def table():
    lines = []
    for name, a, b in cases():
        x, r = nnls(a, b)
        full = int(np.linalg.matrix_rank(a) == a.shape[1])
        lines.append(f"case {name} {a.shape[0]} {a.shape[1]} {full}")
        fmt = lambda v: " ".join(f"{float(t):.17g}" for t in v)
        lines += [fmt(row) for row in a]
        lines += [fmt(b), fmt(x), f"{float(r):.17g}"]
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            stored = f.read()
        fresh = table()
        if fresh == stored:
            print("the table matches scipy's answers")
            return 0
        # Compare numerically: another scipy may round the last digit differently.
        s, t = stored.split(), fresh.split()
        if len(s) != len(t):
            print("the table's layout differs from the cases")
            return 1
        for p, q in zip(s, t):
            if p == q:
                continue
            try:
                u, v = float(p), float(q)
            except ValueError:
                print(f"table differs: {p} / {q}")
                return 1
            if abs(u - v) > 1e-9 * max(1.0, abs(u), abs(v)):
                print(f"scipy now answers {q}, the table holds {p}")
                return 1
        print("the table matches scipy's answers to 1e-9")
        return 0
    with open(sys.argv[1], "w") as f:
        f.write(table())
    return 0


sys.exit(main())
