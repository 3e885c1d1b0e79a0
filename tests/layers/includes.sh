#!/usr/bin/env bash
# Every project include of a folder's sources and tests must name the folder itself or a folder its
# library links, and a folder's library links only folders listed before it (bottom-up), so that no
# include can run upward by way of a link. Usage: includes.sh <source root> <folder>=<linked folder>,... ...
set -euo pipefail
root=$1
shift
status=0
folders=,
for rule in "$@"; do folders+="${rule%%=*},"; done
below=,
for rule in "$@"; do
  folder=${rule%%=*}
  links=${rule#*=}
  for linked in ${links//,/ }; do
    # Libraries that are no folder of ours (the window's toolkit, the embedded art) don't count.
    if [[ $folders == *",$linked,"* && $below != *",$linked,"* ]]; then
      echo "$folder links $linked, which is not listed below it" >&2
      status=1
    fi
  done
  below+="$folder,"
  files=$(find "$root/src/$folder" "$root/tests/$folder" \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null || true)
  [ -z "$files" ] && continue
  # Test sources may also use the shared test support and their own folder's local headers.
  # shellcheck disable=SC2086
  awk -v folder="$folder" -v allowed="$folder,${rule#*=}" -v root="$root/" '
    BEGIN { n = split(allowed, list, ","); for (i = 1; i <= n; i++) ok[list[i]] = 1 }
    match($0, /^[ \t]*#[ \t]*include "[^"\/]+\//) {
      top = substr($0, RSTART, RLENGTH); sub(/.*"/, "", top); sub(/\/$/, "", top)
      if (top in ok) next
      if (top == "support" && index(FILENAME, root "tests/") == 1) next
      file = FILENAME; sub(root, "", file)
      printf "%s:%d: %s includes %s/..., but its library does not link %s\n", file, FNR, folder, top, top > "/dev/stderr"
      bad = 1
    }
    END { exit bad }' $files || status=1
done
exit $status
