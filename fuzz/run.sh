#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz") and runs each for a bounded
# time; any finding (crash, sanitizer report, failed invariant, leak, hang)
# fails the script and leaves the input in build/fuzz/findings/.
#
#   fuzz/run.sh [seconds per target, default 30] [target ...]
#
# New inputs go to build/fuzz/corpus/<target>/; the committed seeds in
# fuzz/corpus/<target>/ are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(calendar config conversion correctly_rounded date_time extended field_shape fixed_decimal line_end line_reader number_scan parse record_loop row_writer scale_via_double table_recognition uint128)

cmake --preset fuzz -S . >/dev/null
cmake --build build/fuzz -j2 >/dev/null

mkdir -p build/fuzz/findings
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t"
  echo "== fuzz_$t for ${seconds}s"
  log="build/fuzz/findings/$t.log"
  if ! build/fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/findings/$t-" "build/fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$t: finding, see $log and build/fuzz/findings/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$log" || true
done
