#!/usr/bin/env bash
# po/zarnith.pot must be what tools/update_po.sh extracts from the sources now, and every language's
# catalog must have been merged with it (no message missing, none left over).
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/tools/update_po.sh" --template "$work/zarnith.pot"
if ! diff -u "$root/po/zarnith.pot" "$work/zarnith.pot"; then
  echo "po/zarnith.pot is out of date: run tools/update_po.sh" >&2
  exit 1
fi
status=0
ids() { msgattrib --no-obsolete --no-wrap "$1" | msgcat --sort-output --no-wrap - | grep -E '^msg(ctxt|id) ' ; }
for po in "$root"/po/*.po; do
  if ! diff <(ids "$root/po/zarnith.pot") <(ids "$po") >/dev/null; then
    echo "$(basename "$po") has other messages than the template: run tools/update_po.sh" >&2
    status=1
  fi
done
exit $status
