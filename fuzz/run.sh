#!/usr/bin/env bash
# Runs every fuzzer of a KELVO_FUZZ build for a bounded time and prints one line of figures each.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS]   (SECONDS per fuzzer, 60 by default)
# New inputs go to BUILD_DIR/fuzz-corpus/NAME, never into the committed seeds of fuzz/corpus/NAME;
# a crash leaves its input in BUILD_DIR/fuzz-crashes/ and makes the run fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
status=0
summary=()
for name in sync_track choreography score; do
  fuzzer="$build/fuzz/fuzz_$name"
  corpus="$build/fuzz-corpus/$name"
  crashes="$build/fuzz-crashes"
  log="$build/fuzz-$name.log"
  mkdir -p "$corpus" "$crashes"
  options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048
           -artifact_prefix="$crashes/$name-")
  [[ -f "fuzz/$name.dict" ]] && options+=(-dict="fuzz/$name.dict")
  echo "fuzz_$name: $seconds s"
  if ! nice -n 10 "$fuzzer" "${options[@]}" "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
    status=1
    echo "fuzz_$name FOUND A FAULT: see $log and $crashes" >&2
    grep -m 20 -E 'ERROR|SUMMARY|runtime error|==[0-9]+==' "$log" >&2 || true
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  coverage=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE).*cov: ' "$log" | tail -1 | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 \2 \3/')
  read -r cov ft corp <<<"${coverage:-? ? ?}"
  summary+=("$(printf '%-18s %8s s %12s %10s %8s %8s %8s %8s' "fuzz_$name" "$seconds" "${execs:-?}" "${rate:-?}" \
    "$cov" "$ft" "$corp" "${rss:-?}")")
done
printf '%-18s %10s %12s %10s %8s %8s %8s %8s\n' fuzzer time execs execs/s cov ft corpus rss_mb
printf '%s\n' "${summary[@]}"
exit $status
