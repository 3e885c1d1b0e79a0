#!/usr/bin/env bash
# Makes the signed fixtures of this folder with Debian's minisign and the tests' key
# (../keys, a TEST KEY). The Windows test programs can't run minisign, so they read these; the
# Linux end-to-end tests sign at run time instead. Run again after changing a fixture's text.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
key="$here/../keys/test-key.key"
sign="$here/../../../tools/sign_list.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A release list, signed as the publisher signs it, and the same bytes signed the wrong ways.
"$sign" "$key" "$here/downloads.json" >/dev/null
minisign -S -l -s "$key" -m "$here/downloads.json" -x "$here/downloads.json.legacy.minisig" >/dev/null
cp "$here/downloads.json" "$work/other.json"
"$sign" "$key" "$work/other.json" >/dev/null
cp "$work/other.json.minisig" "$here/downloads.json.other-name.minisig"
minisign -G -W -p "$work/unknown.pub" -s "$work/unknown.key" >/dev/null </dev/null # thrown away
minisign -S -s "$work/unknown.key" -m "$here/downloads.json" -x "$here/downloads.json.unknown-key.minisig" >/dev/null

# Installer update lists, each served as installer/latest.json.
for dir in "$here"/update-*/; do
  "$sign" "$key" "$dir/latest.json" >/dev/null
done
