#!/usr/bin/env python3
"""Compares the web page's stills with the native recorder's, by PSNR.

    compare_stills.py NATIVE_DIR WEB_DIR O:R[,O:R...] MIN_DB

Each position's still is orderOO-rowRR.png in both folders. Prints the PSNR
of every pair (ffmpeg's psnr filter over RGB) and fails when one is missing
or below MIN_DB.
"""
import re
import subprocess
import sys


def psnr(first, second):
    run = subprocess.run(
        ["ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-i", first, "-i", second, "-lavfi",
         "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr", "-f", "null", "-"],
        capture_output=True, text=True)
    found = re.search(r"PSNR .* average:(inf|[0-9.]+)", run.stderr)
    if run.returncode != 0 or not found:
        raise RuntimeError(f"ffmpeg could not compare {first} and {second}: {run.stderr[-400:]}")
    return float("inf") if found.group(1) == "inf" else float(found.group(1))


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    native, web, positions, minimum = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    failed = 0
    for position in positions.split(","):
        order, row = (int(n) for n in position.split(":"))
        name = f"order{order:02d}-row{row:02d}.png"
        try:
            value = psnr(f"{native}/{name}", f"{web}/{name}")
        except (RuntimeError, FileNotFoundError) as error:
            print(f"FAIL {name}: {error}")
            failed += 1
            continue
        good = value >= minimum
        failed += 0 if good else 1
        print(f"{'ok  ' if good else 'FAIL'} {name}: PSNR {value:.2f} dB (at least {minimum:g})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
