#!/usr/bin/env bash
# Extracts the program's messages into the template po/zarnith.pot and merges it into every
# language's catalog (po/<code>.po); new messages appear there untranslated, changed ones fuzzy.
# With --template FILE, only writes the template to FILE (the tests compare it with po/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
template=po/zarnith.pot
only_template=0
if [ "${1:-}" = --template ]; then
  template=$2
  only_template=1
fi

# The marking functions of src/catalog/catalog.h; every message may carry "%N$s" placeholders.
mapfile -t sources < <(find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
xgettext --from-code=UTF-8 --language=C++ --sort-by-file --add-location=file --add-comments=TRANSLATORS: \
  --package-name=zarnith-installer --msgid-bugs-address="ZARNITH Installer issues" --no-wrap \
  --keyword= --keyword=tr --keyword=msg --keyword=trc:1c,2 --keyword=msgc:1c,2 \
  --keyword=trn:1,2 --keyword=msgn:1,2 --keyword=N_ \
  --flag=tr:1:c-format --flag=msg:1:c-format --flag=trc:2:c-format --flag=msgc:2:c-format \
  --flag=trn:1:c-format --flag=trn:2:c-format --flag=msgn:1:c-format --flag=msgn:2:c-format \
  --flag=N_:1:c-format \
  -o "$template.new" "${sources[@]}"
# The creation date would make every extraction differ.
sed -i -e "/^\"POT-Creation-Date: /d" -e "s/charset=CHARSET/charset=UTF-8/" "$template.new"
mv "$template.new" "$template"
[ "$only_template" = 1 ] && exit 0

for po in po/*.po; do
  [ -e "$po" ] || continue
  msgmerge --quiet --update --backup=none --previous --no-wrap "$po" "$template"
done
