#!/usr/bin/env bash
# Builds the tests with the given sanitizers (default address,undefined) in build-<name>/ and runs them.
#   tools/sanitize.sh                 AddressSanitizer + UndefinedBehaviorSanitizer
#   tools/sanitize.sh thread -R job   ThreadSanitizer, only tests matching "job"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitizers=${1:-address,undefined}
shift || true
dir="$root/build-$(echo "$sanitizers" | tr ',' '-')"
"$root/scripts/build" "$dir" -DCMAKE_BUILD_TYPE=Debug -DZARNITH_SANITIZE="$sanitizers"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
