#!/usr/bin/env python3
"""compare_screens.py A.rgb B.rgb WIDTH HEIGHT: how far two raw RGB24 screen
grabs are apart. Prints the share of pixels whose largest channel difference
exceeds 48 and the mean absolute difference; exits 1 when the share is above
MAX_SHARE (default 0.0075), 2 when either grab is a single colour (nothing
drawn). A glyph of the console's font covers about 0.15% of a 1280 x 1024
screen; two runs whose first frames are found a tenth of a second apart, and
whose frames come at slightly different rates, differ by a few glyphs of
typing progress (up to 0.5% seen), while a block of text missing or drawn in
the wrong place moves more (a viewport left at 1024 x 768 put 1.3% and 2.8%
of the pixels apart at the later steps)."""
import os
import sys

a = open(sys.argv[1], "rb").read()
b = open(sys.argv[2], "rb").read()
width, height = int(sys.argv[3]), int(sys.argv[4])
limit = float(os.environ.get("MAX_SHARE", "0.0075"))
n = width * height
if len(a) != 3 * n or len(b) != 3 * n:
    print("grabs of the wrong size: %d, %d bytes for %d x %d" % (len(a), len(b), width, height))
    sys.exit(1)
if len(set(a[0::97])) <= 3 or len(set(b[0::97])) <= 3:
    print("a grab shows a single colour")
    sys.exit(2)
far = 0
total = 0
for i in range(0, 3 * n, 3):
    d = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
    total += d
    if d > 48:
        far += 1
share = far / n
print("pixels apart: %.4f%% (%d), mean difference %.3f" % (100 * share, far, total / n))
sys.exit(0 if share <= limit else 1)
