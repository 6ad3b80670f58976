#!/usr/bin/env python3
"""compare_audio.py CAPTURE.raw RENDER.wav: the audio captured from the sound
server's monitor (48 kHz 16-bit stereo, raw) against the offline render of
the same module (a WAV of the same format).

Half-second pieces of the render, every 10 s of the song, are looked for in
the capture, each after the one before: where a piece is found is its lag,
and the correlation there says whether the capture holds the same audio.
The lag of the first piece is when the song started in the capture; if later
pieces lie further in, the output stalled in between (a starved sound
server's client plays silence where it missed its turn) by the difference.
Prints those figures; exits 1 unless at least MIN_MATCHES pieces (default 3)
correlate at 0.99 or better: the capture then holds the render's own audio,
at its rate, undistorted (a piece across a stall matches less well, so the
median is a figure, not the test).""" 
import os
import sys
import wave

import numpy as np

RATE = 48000
PIECE = RATE // 2
capture = np.frombuffer(open(sys.argv[1], "rb").read(), dtype="<i2")
with wave.open(sys.argv[2]) as w:
    if w.getframerate() != RATE or w.getnchannels() != 2 or w.getsampwidth() != 2:
        print("the render is not 48 kHz 16-bit stereo")
        sys.exit(1)
    render = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
capture = capture[: len(capture) // 2 * 2].reshape(-1, 2).astype(np.float64).mean(axis=1)
render = render.reshape(-1, 2).astype(np.float64).mean(axis=1)
needed = int(os.environ.get("MIN_MATCHES", "3"))
if len(capture) < 20 * RATE or not np.any(capture):
    print("the capture holds %.1f s%s" % (len(capture) / RATE, ", all silent" if len(capture) else ""))
    sys.exit(1)


def find(piece, lo, hi):
    """Best match of piece in capture[lo:hi + len(piece)]: (offset, correlation)."""
    x = capture[lo : hi + len(piece)]
    if len(x) < len(piece):
        return None
    n = 1 << int(np.ceil(np.log2(len(x) + len(piece))))
    c = np.fft.irfft(np.fft.rfft(x, n) * np.conj(np.fft.rfft(piece, n)), n)[: len(x) - len(piece) + 1]
    k = int(np.argmax(c))
    a = capture[lo + k : lo + k + len(piece)]
    if a.std() == 0 or piece.std() == 0:
        return lo + k, 0.0
    return lo + k, float(np.corrcoef(a, piece)[0, 1])


lags, correlations = [], []
lag = None
for second in range(5, int(len(render) / RATE) - 1, 10):
    start = second * RATE
    piece = render[start : start + PIECE]
    if piece.std() == 0:
        continue
    if lag is None:
        lo, hi = 0, len(capture) - PIECE  # the first piece anywhere
    else:  # later ones from just before the last lag to 30 s after it
        lo = max(0, start + lag - RATE)
        hi = min(len(capture) - PIECE, start + lag + 30 * RATE)
    if hi <= lo:
        break
    offset, correlation = find(piece, lo, hi)
    lag = offset - start
    lags.append(lag / RATE)
    correlations.append(correlation)
if not lags:
    print("no piece of the render found in the capture")
    sys.exit(1)
median = float(np.median(correlations))
matches = sum(1 for c in correlations if c >= 0.99)
print(
    "song starts %.3f s into the capture; %d of %d pieces match (correlation >= 0.99), median %.4f; "
    "output stalled %.2f s in all over %.0f s of song"
    % (lags[0], matches, len(lags), median, lags[-1] - lags[0], (len(lags) - 1) * 10)
)
sys.exit(0 if matches >= needed else 1)
