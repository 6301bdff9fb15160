#!/usr/bin/env bash
# Runs the fuzz targets of a build made with -DQZ_FUZZ=ON, in parallel, each
# for a fixed time from its seed corpus.
#
#   fuzz/run.sh BUILD_DIR SECONDS [JOBS] [TARGET...]
#
# TARGET is a name such as ini_profile (default: every *_fuzz program in
# BUILD_DIR/bin). JOBS targets run at a time (default 4). New corpus entries
# go to BUILD_DIR/fuzz-corpus/<target>/, findings and logs to
# BUILD_DIR/fuzz-out/<target>/; the seeds in fuzz/corpus/ are only read.
# Exits non-zero when any target had a finding.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
seconds="${2:?seconds per target}"
jobs="${3:-4}"
shift $(($# < 3 ? $# : 3))

targets=("$@")
if ((${#targets[@]} == 0)); then
  for exe in "$build"/bin/*_fuzz; do
    [[ -x "$exe" ]] && targets+=("$(basename "$exe" _fuzz)")
  done
fi
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets in $build/bin" >&2
  exit 1
fi

# QZ_FUZZ_RUNS and QZ_FUZZ_SEED make a run repeatable: at most that many
# inputs per target, from a fixed seed (CI's smoke run).
limits=()
[[ -n "${QZ_FUZZ_RUNS:-}" ]] && limits+=(-runs="$QZ_FUZZ_RUNS")
[[ -n "${QZ_FUZZ_SEED:-}" ]] && limits+=(-seed="$QZ_FUZZ_SEED")

# Scratch files of the targets go to memory when it can hold them.
if [[ -z "${QZ_FUZZ_TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then QZ_FUZZ_TMPDIR=/dev/shm; fi
export TMPDIR="${QZ_FUZZ_TMPDIR:-${TMPDIR:-/tmp}}"

run_one() {
  local name="$1" exe="$build/bin/$1_fuzz"
  local corpus="$build/fuzz-corpus/$name" out="$build/fuzz-out/$name"
  mkdir -p "$corpus" "$out"
  local start=$SECONDS status=0
  # The first corpus directory receives new entries; the seeds stay as they are.
  local scratch
  scratch=$(mktemp -d "$TMPDIR/qzfuzz-run.XXXXXX")
  TMPDIR="$scratch" "$exe" "$corpus" "$here/corpus/$name" -max_total_time="$seconds" "${limits[@]}" -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/" >"$out/log.txt" 2>&1 || status=$?
  rm -rf "$scratch"
  echo "$status" >"$out/status"
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/log.txt" | grep -o '[0-9]*$' || echo '?')
  if ((status == 0)); then
    echo "fuzz $name: ok, $((SECONDS - start)) s, $runs runs"
  else
    echo "fuzz $name: FINDING (exit $status), see $out/log.txt"
    tail -n 40 "$out/log.txt"
  fi
}

for name in "${targets[@]}"; do
  rm -f "$build/fuzz-out/$name/status"
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_one "$name" &
done
wait
passed=0
failed=0
for name in "${targets[@]}"; do
  if [[ "$(cat "$build/fuzz-out/$name/status" 2>/dev/null)" == 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
echo "fuzz targets: $passed clean, $failed with findings"
((failed == 0))
