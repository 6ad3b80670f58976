#!/usr/bin/env python3
"""compare_audio_test.py: compare_audio.py on a made-up song and capture.

The song repeats a passage louder later on, as the demo's module does: the
comparison must still find each piece where it really lies, and measure the
capture's start and the one stall put into it. Exits 1 on any difference."""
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


a = passage(8)
# A, B, A again but louder, then four passages of their own: 56 s.
song = np.concatenate([a, passage(8), 1.25 * a] + [passage(8) for _ in range(4)])
START, STALL_AT, STALL = 2.0, 30.0, 0.4
capture = np.concatenate([
    np.zeros((int(START * RATE), 2)),
    song[: int(STALL_AT * RATE)],
    np.zeros((int(STALL * RATE), 2)),  # an underrun: silence, then the rest
    song[int(STALL_AT * RATE) :],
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
    if matched != pieces or pieces < 5:
        failures.append(f"{matched} of {pieces} pieces match, not all of at least 5")
    if abs(stall - STALL) > 0.01:
        failures.append(f"the stall measures {stall} s, not {STALL}")
print(out or run.stderr.strip())
if failures:
    print("compare_audio.py: " + "; ".join(failures))
    sys.exit(1)
