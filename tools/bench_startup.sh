#!/usr/bin/env bash
# Start-up figures of two builds, before and after, measured in one run on this machine: the
# screenshot run at scales 1 and 2, the windowed run's first frame under Xvfb, and a check that
# both builds save every screen with the same pixels. Details in tools/bench_startup.py.
#   tools/bench_startup.sh <zarnith-installer before> <zarnith-installer after> [runs, at least 5]
set -euo pipefail
before=$1
after=$2
runs=${3:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
[ "$runs" -ge 5 ] || { echo "bench_startup: use at least 5 runs" >&2; exit 2; }
exec xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$root/tools/bench_startup.py" "$before" "$after" "$runs"
