#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang under AddressSanitizer + UndefinedBehavior-
# Sanitizer in build-fuzz/, replays every committed regression input, then fuzzes each target for
# a bounded time, as many at once as there are cores (or ZARNITH_FUZZ_JOBS). Exits non-zero on
# any crash, leak, time-out, memory blow-up or sanitizer report, printing the target, the input
# and the report.
#   tools/fuzz.sh                 30 s per target (CI)
#   tools/fuzz.sh 300             five minutes per target
#   tools/fuzz.sh 60 url versions only these targets
# New corpus entries stay in build-fuzz/fuzz/corpus/<target>; they are not added to the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
dir=${ZARNITH_FUZZ_BUILD:-$root/build-fuzz}

"$root/tools/bootstrap.sh"
if [ ! -f "$dir/build.ninja" ]; then
  # -O1 keeps the fuzzers quick while assertions (no NDEBUG) stay on.
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DZARNITH_SANITIZE=fuzzer-no-link,address,undefined -DZARNITH_FUZZ=ON >/dev/null
fi
cmake --build "$dir" --target zarnith_fuzz

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in "$root"/tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

# Long enough for every real file of its kind, short enough that deep nesting cannot dominate.
max_len() {
  case $1 in
    iso_time) echo 64 ;;
    url | versions) echo 1024 ;;
    command_line | language) echo 4096 ;;
    prism_config) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
summary=()

# Prints what a failed run left: which input and the sanitizer's or libFuzzer's report.
report() { # target log
  local input
  input=$(grep -oE '(Test unit written to|Running:) .*' "$2" | tail -n 1 | sed -E 's/^(Test unit written to|Running:) //' || true)
  echo "fuzz: FAILED $1, input: ${input:-unknown}" >&2
  sed -n '/^==[0-9]*==ERROR\|runtime error\|fuzz check failed\|^==[0-9]*== ERROR: libFuzzer/,$p' "$2" | head -n 80 >&2
}

logs="$dir/fuzz/logs"
mkdir -p "$logs"
for target in "${targets[@]}"; do
  [ -x "$dir/fuzz/${target}_fuzz" ] || { echo "fuzz: no target named $target" >&2; exit 2; }
done

# One target: replays its regression inputs, then fuzzes it. Its summary line goes to
# $logs/<target>.summary; a failure leaves none and reports what failed.
fuzz_one() { # target
  local target=$1 binary="$dir/fuzz/${1}_fuzz" log="$logs/$1.log"
  mkdir -p "$dir/fuzz/corpus/$target" "$dir/fuzz/artifacts/$target"
  rm -f "$logs/$target.summary"

  local regressions=() file
  if [ -d "$root/tests/fuzz/regressions/$target" ]; then
    while IFS= read -r -d '' file; do regressions+=("$file"); done \
      < <(find "$root/tests/fuzz/regressions/$target" -type f -print0 | sort -z)
  fi
  if [ ${#regressions[@]} -gt 0 ]; then
    if ! "$binary" -timeout=10 -rss_limit_mb=2048 "${regressions[@]}" >"$logs/$target.regressions.log" 2>&1; then
      report "$target (regression inputs)" "$logs/$target.regressions.log"
      return 1
    fi
  fi

  local seeds=()
  [ -d "$root/tests/fuzz/corpus/$target" ] && seeds=("$root/tests/fuzz/corpus/$target")
  echo "fuzz: $target for ${seconds}s (${#regressions[@]} regression inputs replayed)" >&2
  if ! "$binary" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=5 -rss_limit_mb=2048 \
      -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$dir/fuzz/artifacts/$target/" \
      "$dir/fuzz/corpus/$target" "${seeds[@]}" >"$log" 2>&1; then
    report "$target" "$log"
    return 1
  fi
  local done_line runs speed rss cov ft corpus
  done_line=$(grep -E '^#[0-9]+\s+DONE' "$log" | tail -n 1 || true)
  runs=$(sed -nE 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -nE 's/^stat::average_exec_per_sec: *//p' "$log")
  rss=$(sed -nE 's/^stat::peak_rss_mb: *//p' "$log")
  cov=$(grep -oE 'cov: [0-9]+' <<<"$done_line" | cut -d' ' -f2 || true)
  ft=$(grep -oE 'ft: [0-9]+' <<<"$done_line" | cut -d' ' -f2 || true)
  corpus=$(grep -oE 'corp: [0-9]+/[0-9]+[a-zA-Z]*' <<<"$done_line" | cut -d' ' -f2 || true)
  printf '%-20s %6ss %10s runs %7s exec/s  cov %5s  ft %6s  corpus %-10s rss %s MB\n' \
    "$target" "$seconds" "$runs" "$speed" "$cov" "$ft" "$corpus" "$rss" >"$logs/$target.summary"
}

# Each target gets its full time; as many run at once as there are cores.
jobs=${ZARNITH_FUZZ_JOBS:-$(nproc)}
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  if [ -f "$logs/$target.summary" ]; then
    summary+=("$(cat "$logs/$target.summary")")
  else
    failed+=("$target")
  fi
done

printf '%s\n' "${summary[@]}" >&2
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failures in: ${failed[*]} (logs in $dir/fuzz/logs)" >&2
  exit 1
fi
echo "fuzz: no crash, leak or sanitizer report in ${#targets[@]} targets" >&2
