#!/usr/bin/env python3
"""compare_audio.py CAPTURE.raw RENDER.wav: the audio captured from the sound
server's monitor (48 kHz 16-bit stereo, raw) against the offline render of
the same module (a WAV of the same format).

Half-second pieces of the render, every 10 s of the song, are looked for in
the capture, each after the one before: the earliest place where a piece
correlates at 0.99 or better is its lag, looked for from just before the
last piece's lag to 5 s after it (the song repeats passages, some louder,
so a later copy must not be taken for it), and the correlation there says
whether the capture holds the same audio; a piece that matches nowhere
there leaves the lag as it was.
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
MATCH = 0.99
STALL_LIMIT = 5  # seconds of stall between two pieces that it still follows
if len(capture) < 20 * RATE or not np.any(capture):
    print("the capture holds %.1f s%s" % (len(capture) / RATE, ", all silent" if len(capture) else ""))
    sys.exit(1)


def find(piece, lo, hi):
    """Where piece lies in capture[lo:hi + len(piece)]: (offset, correlation).

    The song repeats whole passages, note for note and some of them louder,
    so the strongest match in the window may be a later copy of the piece:
    the earliest offset whose normalised correlation reaches MATCH is taken,
    and only where none does, the best one."""
    x = capture[lo : hi + len(piece)]
    if len(x) < len(piece) or piece.std() == 0:
        return None
    n = 1 << int(np.ceil(np.log2(len(x) + len(piece))))
    p = piece - piece.mean()
    dot = np.fft.irfft(np.fft.rfft(x, n) * np.conj(np.fft.rfft(p, n)), n)[: len(x) - len(piece) + 1]
    # The mean and the energy of every window of x, from running sums.
    s1 = np.concatenate(([0.0], np.cumsum(x)))
    s2 = np.concatenate(([0.0], np.cumsum(x * x)))
    m = len(piece)
    mean = (s1[m:] - s1[:-m]) / m
    energy = np.maximum(s2[m:] - s2[:-m] - m * mean * mean, 0.0)
    norm = np.sqrt(energy * float(np.dot(p, p)))
    ncc = np.where(norm > 1e-9 * max(norm.max(), 1.0), dot / np.where(norm > 0, norm, 1.0), 0.0)
    good = np.flatnonzero(ncc >= MATCH)
    k = int(good[0]) if len(good) else int(np.argmax(ncc))
    # Of a run of good offsets (a match is broad at low frequencies) the best.
    if len(good):
        end = k
        while end + 1 < len(ncc) and ncc[end + 1] >= MATCH:
            end += 1
        k += int(np.argmax(ncc[k : end + 1]))
    return lo + k, float(ncc[k])


lags, correlations = [], []
lag = None
for second in range(5, int(len(render) / RATE) - 1, 10):
    start = second * RATE
    piece = render[start : start + PIECE]
    if piece.std() == 0:
        continue
    if lag is None:
        lo, hi = 0, len(capture) - PIECE  # the first piece anywhere
    else:
        # Later ones from just before the last lag to a few seconds after it:
        # a copy of the passage further on must not be taken for a stall.
        lo = max(0, start + lag - RATE)
        hi = min(len(capture) - PIECE, start + lag + STALL_LIMIT * RATE)
    if hi <= lo:
        break
    found = find(piece, lo, hi)
    if found is None:
        break
    offset, correlation = found
    correlations.append(correlation)
    # A piece that does not match (a stall inside it, or audio that is not
    # the song's) says nothing of where the song is: the lag stays.
    if correlation >= MATCH:
        lag = offset - start
        lags.append(lag / RATE)
if not lags:
    print("no piece of the render found in the capture")
    sys.exit(1)
median = float(np.median(correlations))
matches = sum(1 for c in correlations if c >= MATCH)
print(
    "song starts %.3f s into the capture; %d of %d pieces match (correlation >= 0.99), median %.4f; "
    "output stalled %.2f s in all over %.0f s of song"
    % (lags[0], matches, len(correlations), median, lags[-1] - lags[0], (len(correlations) - 1) * 10)
)
sys.exit(0 if matches >= needed else 1)
