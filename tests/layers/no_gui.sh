#!/usr/bin/env bash
# The lower layers' test programs must build and run without SDL and Dear ImGui: neither a
# shared SDL they would load nor SDL or Dear ImGui code linked in.
# Usage: no_gui.sh <program>...
set -euo pipefail
status=0
for program in "$@"; do
  if readelf -d "$program" | grep -E 'NEEDED.*SDL' >&2; then
    echo "$program loads SDL" >&2
    status=1
  fi
  gui=$(nm -C "$program" | grep -E ' [TtWw] (SDL_|ImGui::|ImGui_)' || true)
  if [ -n "$gui" ]; then
    echo "$program contains SDL or Dear ImGui code, for example:" >&2
    head -n 5 <<<"$gui" >&2
    status=1
  fi
done
exit $status
