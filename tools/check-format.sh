#!/usr/bin/env bash
# Fails when a C or C++ source of the tree differs from what clang-format
# makes of it with the tree's .clang-format. With --fix, reformats them instead.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
else
    mapfile -t files < <(find app assets examples platform player scenes text draw tests tools \
        -name '*.c' -o -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "no sources found" >&2; exit 1; }
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if clang-format --dry-run -Werror "${files[@]}" 2>/tmp/clang-format.$$; then
    rm -f /tmp/clang-format.$$
    echo "formatting: ${#files[@]} files as .clang-format has them"
    exit 0
fi
grep -o '^[^:]*:[0-9]*:[0-9]*: error' /tmp/clang-format.$$ | cut -d: -f1 | sort | uniq -c |
    awk '{print "  " $2 ": " $1 " lines off"}' >&2
echo "formatting: the files above differ from .clang-format; run tools/check-format.sh --fix" >&2
rm -f /tmp/clang-format.$$
exit 1
