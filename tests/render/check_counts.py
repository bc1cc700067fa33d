#!/usr/bin/env python3
"""The default engine's counts from the real program, read with numpy,
independently of the writer: int32, shape (height, width), and hand-worked
counts at sample points that land on known pixels.

The region -2 2 -1.5 1.5 is four thirds as wide as high, so the view is the
region itself; at 80x60 pixels each unit is 20 pixels, and c = x + iy lands
on column floor((x + 2) 20), row floor((1.5 - y) 20). With 8 steps the
points lie 0.5 apart in x (10 pixels) and 0.375 in y (7.5 pixels), the last
ones (x = 2, y = -1.5) beyond the picture: most pixels are gaps. Counts by the loop (escape once |z|^2 > 4, tested
before each pass):
  c = 0            in the disc: -1
  c = -2           z = 0, -2, 2, 2, ...: |z|^2 never above 4: -1
  c = 1            |z|^2 = 0, 1, 4, 25: 3
  c = 0.5          z = 0, .5, .75, 1.0625, 1.6289, 3.1533: 5
  c = 1.5i         z = 0, 1.5i, -2.25 + 1.5i: 2
  c = -2 - 1.125i  |c|^2 = 5.27 after the first pass: 1

Usage: check_counts.py QUARVEL FOLDER
"""
import os
import subprocess
import sys

import numpy

program, folder = sys.argv[1], sys.argv[2]
os.makedirs(folder, exist_ok=True)
npy = os.path.join(folder, "counts.npy")
png = os.path.join(folder, "picture.png")
for stale in (npy, png):
    if os.path.exists(stale):
        os.remove(stale)
environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
subprocess.run([program, "--render", png, "--counts", npy, "--size", "80x60",
                "--region", "-2", "2", "-1.5", "1.5", "--steps", "8", "--iterations", "50"],
               check=True, env=environment)

counts = numpy.load(npy, allow_pickle=False)
failures = []
if counts.dtype != numpy.dtype("<i4"):
    failures.append(f"dtype {counts.dtype}")
if counts.shape != (60, 80):
    failures.append(f"shape {counts.shape}")
if not os.path.isfile(png):
    failures.append("no picture beside the counts")


def pixel(x, y):
    return int((1.5 - y) * 20), int((x + 2) * 20)


expected = {(0, 0): -1, (-2, 0): -1, (1, 0): 3, (0.5, 0): 5, (0, 1.5): 2, (-2, -1.125): 1}
if counts.shape == (60, 80):
    for (x, y), count in expected.items():
        row, column = pixel(x, y)
        if counts[row, column] != count:
            failures.append(f"c = {x} + {y}i (row {row}, column {column}): "
                            f"{counts[row, column]}, not {count}")
    # The pixels between the points.
    for row, column in ((1, 1), (31, 45), (59, 79)):
        if counts[row, column] != -2:
            failures.append(f"row {row}, column {column}: {counts[row, column]}, not -2")
if failures:
    print("FAIL:", "; ".join(failures))
    sys.exit(1)
print("1 passed, 0 failed")
