#!/usr/bin/env python3
"""compare_audio_test.py: compare_audio.py on a made-up song and capture.

The song repeats passages louder later on, as the demo's module does, and
one piece's place in the capture holds other audio: the comparison must
still find each other piece where it really lies, and measure the capture's
start and the one stall put into it. Exits 1 on any difference."""
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 48000
here = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(26)


def passage(seconds):
    return rng.normal(0, 3000, (int(seconds * RATE), 2))


a, b = passage(8), passage(8)
# A, B, A again but louder, C, B again but louder, D, E: 56 s. Pieces are
# taken at 5, 15, 25, 35 and 45 s: in A, in B, in C, in the louder B, in D.
song = np.concatenate([a, b, 1.25 * a, passage(8), 1.25 * b, passage(8), passage(8)])
START, STALL_AT, STALL = 2.0, 30.0, 0.4
heard = song.copy()
# What stands in the capture where the piece in B should be is no song at all
# (a stall inside it, say): the louder B further on must not be taken for it.
heard[15 * RATE : 16 * RATE] = passage(1)
capture = np.concatenate([
    np.zeros((int(START * RATE), 2)),
    heard[: int(STALL_AT * RATE)],
    np.zeros((int(STALL * RATE), 2)),  # an underrun: silence, then the rest
    heard[int(STALL_AT * RATE) :],
])

failures = []
with tempfile.TemporaryDirectory() as folder:
    render_path = os.path.join(folder, "render.wav")
    capture_path = os.path.join(folder, "capture.raw")
    with wave.open(render_path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.clip(song, -32768, 32767).astype("<i2").tobytes())
    open(capture_path, "wb").write(np.clip(capture, -32768, 32767).astype("<i2").tobytes())
    run = subprocess.run([sys.executable, os.path.join(here, "compare_audio.py"), capture_path, render_path],
                         capture_output=True, text=True)
out = run.stdout.strip()
figures = re.search(r"song starts (-?[\d.]+) s .*?; (\d+) of (\d+) pieces match.* stalled (-?[\d.]+) s", out)
if run.returncode != 0:
    failures.append("it found no match")
if not figures:
    failures.append("no figures in its output")
else:
    start, matched, pieces, stall = float(figures[1]), int(figures[2]), int(figures[3]), float(figures[4])
    if abs(start - START) > 0.01:
        failures.append(f"the song starts at {start} s, not {START}")
    if (matched, pieces) != (4, 5):
        failures.append(f"{matched} of {pieces} pieces match, not 4 of 5 (all but the one in B)")
    if abs(stall - STALL) > 0.01:
        failures.append(f"the stall measures {stall} s, not {STALL}")
print(out or run.stderr.strip())
if failures:
    print("compare_audio.py: " + "; ".join(failures))
    sys.exit(1)
