#!/usr/bin/env bash
# Signs release lists (downloads.json, installer/latest.json) as the installer checks them:
#   tools/sign_list.sh SECRET_KEY FILE...
# writes FILE.minisig beside each FILE with minisign (Debian package minisign). The signature is
# minisign's default: the prehashed kind, and the trusted comment minisign makes itself
# ("timestamp:<now>\tfile:<file name>\thashed"). The installer needs both fields: the time keeps
# an older list from being served again, the name keeps a list from being served as another.
# So no trusted comment is ever given here. Sign the file under the name it is served as.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SECRET_KEY FILE..." >&2; exit 2; }
key=$1
shift
command -v minisign >/dev/null || { echo "$0: minisign is missing (apt-get install minisign)" >&2; exit 1; }
[ -f "$key" ] || { echo "$0: no secret key at $key" >&2; exit 1; }
for file in "$@"; do
  [ -f "$file" ] || { echo "$0: no file $file" >&2; exit 1; }
  # -W keys need no password; any other key asks for its password on the terminal.
  minisign -S -s "$key" -m "$file" -x "$file.minisig"
done
