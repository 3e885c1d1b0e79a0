#!/usr/bin/env bash
# Every project include of a folder's sources and tests must name the folder itself or a folder its
# library links. Usage: includes.sh <source root> <folder>=<linked folder>,... ...
set -euo pipefail
root=$1
shift
status=0
for rule in "$@"; do
  folder=${rule%%=*}
  allowed=" $folder ${rule#*=} "
  allowed=${allowed//,/ }
  files=()
  for dir in "$root/src/$folder" "$root/tests/$folder"; do
    [ -d "$dir" ] && while IFS= read -r f; do files+=("$f"); done < <(find "$dir" -name '*.h' -o -name '*.cpp')
  done
  [ ${#files[@]} -eq 0 ] && continue
  # Test sources may also use the shared test support and their own folder's local headers.
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$text")
    [[ $target == */* ]] || continue
    top=${target%%/*}
    if [[ $allowed == *" $top "* ]] || { [[ $file == "$root/tests/"* ]] && [ "$top" = support ]; }; then
      continue
    fi
    echo "${file#"$root"/}:$line: $folder includes $target, but its library does not link $top" >&2
    status=1
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include "' "${files[@]}" || true)
done
exit $status
