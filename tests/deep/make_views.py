#!/usr/bin/env python3
"""Writes DeepViews.inc, the oracle's table of views, from coordinates that
find_views computes (Newton's method in MPFR):

- "tip" views: the Misiurewicz point c = i (preperiod 2, period 2, cycle
  multiplier 4 + 4i), found by Newton on z_4(c) - z_2(c) from 0.1 + 0.9i.
- "needle" views: the real Misiurewicz point of preperiod 3 and period 1
  near -1.54, found by Newton on z_4(c) - z_3(c) from -1.54, and nuclei on
  the real axis found by Newton on z_p(c) = 0 started from that point.
- "minibrot" views: nuclei of period p found by Newton on z_p(c) = 0
  started from c = i; they lie along the branch that ends at i, their size
  (the estimate 1 / (b L^2)) about 10^(-0.75 p).
- "needle-tip minibrot": the nucleus of period 250 on the real axis
  next to -2, found by Newton on z_p(c) = 0 from -2 + (pi/2)^2 4^(1-p)
  (the orbit stays near the fixed point 2 for most of its period, and so
  do its pixels: every step sits on the escape circle to 10^-150).
- "bulb's edge": a point of the set's boundary found by bisection along a
  ray (as the generated boundary views are), where many pixels escape
  late after following a weakly repelling cycle: their counts turn on
  less than the doubles' rounding of the offsets (moving the grid by
  1e-12 of a pixel changes 1.7 % of them), so the double loop's error
  bound leaves about one in seven to the double-double loop.
- "offcentre" views: a nucleus shifted by a few of its sizes, so that the
  reference orbit (at the view's centre) is not the minibrot's and escapes,
  while the minibrot's pixels never do: the case plain perturbation
  glitches on without rebasing.

Usage: make_views.py FIND_VIEWS > tests/deep/DeepViews.inc
"""
import decimal
import subprocess
import sys

decimal.getcontext().prec = 1200
FIND = sys.argv[1]


def run(*args):
    out = subprocess.run([FIND, *map(str, args)], check=True, capture_output=True, text=True).stdout
    lines = out.split("\n")
    return lines[0].split()[2], lines[1].split()[2]


def plus(a, b):
    # Exact decimal sum, written without an exponent.
    s = decimal.Decimal(a) + decimal.Decimal(b)
    return format(s, "f")


views = []


def view(name, re, im, extent, w, h, limit, slow=False):
    views.append((name, re, im, extent, w, h, limit, slow))


mis = run("misiurewicz", 3, 1, "-1.54", "0", 1030)[0]
n16 = run("nucleus", 16, 0, 1, 30)
n42 = run("nucleus", 42, 0, 1, 50)
n68 = run("nucleus", 68, 0, 1, 75)
n136 = run("nucleus", 136, 0, 1, 125)
n402 = run("nucleus", 402, 0, 1, 325)
n1336 = run("nucleus", 1336, 0, 1, 1030)
needle24 = run("nucleus", 24, mis[:30], 0, 30)[0]
needle70 = run("nucleus", 70, mis[:30], 0, 55)[0]
tip250 = run("nucleus", 250,
             format(decimal.Decimal(-2) + decimal.Decimal("2.4674011") * decimal.Decimal(4) ** -249,
                    "f"), 0, 360)[0]

view("minibrot 1e-10", *n16, "1e-10", 160, 120, 2000)
view("offcentre minibrot 1e-10 (glitch)", plus(n16[0], "2.5e-11"), plus(n16[1], "1.5e-11"),
     "1e-10", 160, 120, 2000)
view("exterior reference 1e-10 (glitch)", plus(n16[0], "4e-11"), plus(n16[1], "3.5e-11"),
     "1e-10", 160, 120, 2000)
view("tip misiurewicz 1e-10", "0", "1", "1e-10", 160, 120, 1000)
view("needle misiurewicz 1e-10", mis, "0", "1e-10", 160, 120, 2000)
view("needle minibrot 1e-10", needle24, "0", "1e-10", 160, 120, 5000)
view("minibrot 1e-30", *n42, "1e-30", 160, 120, 5000)
view("offcentre minibrot 1e-30 (glitch)", plus(n42[0], "3e-31"), plus(n42[1], "-2e-31"),
     "1e-30", 160, 120, 5000)
view("tip misiurewicz 1e-30", "0", "1", "1e-30", 160, 120, 2000)
view("needle misiurewicz 1e-30", mis, "0", "1e-30", 160, 120, 2000)
view("needle minibrot 1e-30", needle70, "0", "1e-30", 160, 120, 5000)
view("minibrot 1e-50", *n68, "1e-50", 160, 120, 10000)
view("spiral 1e-100", *n136, "1e-100", 160, 120, 20000)
view("offcentre minibrot 1e-100 (glitch)", plus(n136[0], "3e-101"), plus(n136[1], "2e-101"),
     "1e-100", 160, 120, 20000)
view("tip misiurewicz 1e-100", "0", "1", "1e-100", 160, 120, 5000)
view("minibrot 1e-300", *n402, "1e-300", 80, 60, 20000)
view("offcentre minibrot 1e-300 (glitch)", plus(n402[0], "2e-301"), plus(n402[1], "-1.5e-301"),
     "1e-300", 80, 60, 20000)
view("needle misiurewicz 1e-300", mis, "0", "1e-300", 80, 60, 5000)
view("tip misiurewicz 1e-300", "0", "1", "1e-300", 80, 60, 5000)
view("needle-tip minibrot 1e-300", tip250, "0", "2.5e-299", 64, 48, 20000)
view("bulb's edge 1e-12", "-1.0472307583002079010333403826734",
     "0.2467570509434607670388425266375", "1e-12", 96, 72, 3000)
view("tip misiurewicz 1e-1000", "0", "1", "1e-1000", 40, 30, 10000, slow=True)
view("needle misiurewicz 1e-1000", mis, "0", "1e-1000", 40, 30, 10000, slow=True)
view("minibrot 1e-1004", *n1336, "2e-1004", 40, 30, 20000, slow=True)
view("minibrot 1e-30 limit 1e6", *n42, "1e-30", 40, 30, 1000000, slow=True)
view("spiral 1e-100 limit 1e5", *n136, "1e-100", 48, 36, 100000, slow=True)

print("// Written by make_views.py (see there for how each centre was computed).")
print("// name, centre re, centre im, extent, width, height, limit, slow")
for name, re, im, extent, w, h, limit, slow in views:
    print(f'{{"{name}", "{re}", "{im}", "{extent}", {w}, {h}, {limit}, {"true" if slow else "false"}}},')
