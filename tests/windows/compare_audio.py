#!/usr/bin/env python3
"""compare_audio.py CAPTURE.raw RENDER.wav: the audio captured from the sound
server's monitor (48 kHz 16-bit stereo, raw) against the offline render of
the same module (a WAV of the same format). Finds where the render starts in
the capture (the lag), then correlates the two over 60 s from the start of
the song. Prints the lag and the correlation; exits 1 below MIN_CORRELATION
(default 0.95)."""
import os
import sys
import wave

import numpy as np

RATE = 48000
capture = np.frombuffer(open(sys.argv[1], "rb").read(), dtype="<i2")
with wave.open(sys.argv[2]) as w:
    if w.getframerate() != RATE or w.getnchannels() != 2 or w.getsampwidth() != 2:
        print("the render is not 48 kHz 16-bit stereo")
        sys.exit(1)
    render = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
capture = capture[: len(capture) // 2 * 2].reshape(-1, 2).astype(np.float64).mean(axis=1)
render = render.reshape(-1, 2).astype(np.float64).mean(axis=1)
limit = float(os.environ.get("MIN_CORRELATION", "0.95"))
if len(capture) < 20 * RATE or not np.any(capture):
    print("the capture holds %.1f s, %s" % (len(capture) / RATE, "silent" if not np.any(capture) else "too short"))
    sys.exit(1)

# Coarse lag from the loudness envelopes (1 ms steps), then the exact sample.
def envelope(x, step=48):
    n = len(x) // step * step
    return np.abs(x[:n]).reshape(-1, step).mean(axis=1)

window = 20 * RATE
e_cap = envelope(capture)
e_ren = envelope(render[:window])
e_ren = e_ren - e_ren.mean()
scores = np.correlate(e_cap - e_cap.mean(), e_ren, mode="valid")
coarse = int(np.argmax(scores)) * 48
best, lag = -2.0, coarse
for candidate in range(max(0, coarse - 96), coarse + 97):
    a = capture[candidate : candidate + RATE]
    b = render[: len(a)]
    if len(a) < RATE:
        break
    c = np.corrcoef(a, b)[0, 1]
    if c > best:
        best, lag = c, candidate
span = min(60 * RATE, len(capture) - lag, len(render))
correlation = np.corrcoef(capture[lag : lag + span], render[:span])[0, 1]
print("song starts %.3f s into the capture; correlation %.4f over %.0f s" % (lag / RATE, correlation, span / RATE))
sys.exit(0 if correlation >= limit else 1)
