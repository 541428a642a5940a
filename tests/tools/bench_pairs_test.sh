#!/usr/bin/env bash
# bench_pairs_test.sh SOURCE_DIR: tools/bench_pairs.sh on stand-in benchmark
# binaries whose times are known, alternating between them.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A stand-in prints one Google Benchmark result line; the "slowing" one gets
# slower with every run, as a machine whose speed drifts would make it.
cat >"$scratch/steady" <<'SCRIPT'
#!/bin/sh
echo "BM_frame/real_time       50.0 us         50.0 us        100"
SCRIPT
cat >"$scratch/slowing" <<SCRIPT
#!/bin/sh
runs=\$(cat "$scratch/runs" 2>/dev/null || echo 0)
echo \$((runs + 1)) >"$scratch/runs"
echo "BM_frame/real_time       \$((40 + runs)).0 us         40.0 us        100"
SCRIPT
cat >"$scratch/in_ms" <<'SCRIPT'
#!/bin/sh
echo "BM_frame/real_time       0.05 ms         0.05 ms        100"
SCRIPT
cat >"$scratch/two" <<'SCRIPT'
#!/bin/sh
echo "BM_frame/real_time       50.0 us         50.0 us        100"
echo "BM_other/real_time       50.0 us         50.0 us        100"
SCRIPT
chmod +x "$scratch"/*
pairs=$source_dir/tools/bench_pairs.sh

# Times 40, 41, 42, 43, 44 against 50: the median time 42, the ratios' median 0.84.
out=$("$pairs" -n 5 -f frame "$scratch/steady" "$scratch/slowing")
expected="first:  median 50.000 us
second: median 42.000 us
second / first: median 0.840, quartiles 0.820 to 0.860, 5 pairs"
[ "$out" = "$expected" ] || fail "five pairs gave:
$out"

# Refusals: times in other units, a filter that selects two results, no filter.
for args in "-f frame $scratch/steady $scratch/in_ms" "-f . $scratch/steady $scratch/two" \
  "$scratch/steady $scratch/steady"; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  if "$pairs" -n 2 $args >/dev/null 2>&1; then
    fail "accepted: $args"
  fi
done
echo "bench_pairs.sh: all checks passed"
