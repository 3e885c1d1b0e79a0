#!/usr/bin/env bash
# Shows the installer at work without the internet.
set -euo pipefail
bin=$1
"$bin" --help-unknown 2>&1 || true
