#!/usr/bin/env bash
# Builds the web page (build-web.sh; only what changed) and serves build-web/ on
# 127.0.0.1 with the cross-origin isolation headers its threads need; prints
# the address to open. PORT sets the port (8064 unless given). Ctrl+C stops.
set -eu
ROOT=$(cd "$(dirname "$0")" && pwd)
# An up-to-date build costs a few seconds.
"$ROOT/build-web.sh"
echo "Open the address below in a browser (Chrome, Firefox, Safari 15.2 or later):"
exec python3 "$ROOT/web/serve.py" --port "${PORT:-8064}" --directory "$ROOT/build-web"
