#!/bin/bash
# Compares two builds of one benchmark on a machine whose speed drifts (a
# virtual machine's core can lose half its speed for minutes at a time): runs
# them in alternation, each pair in the same minute, pinned to one processor,
# and prints each build's median time and the median of the paired ratios.
#
#   tools/bench_pairs.sh [-n PAIRS] [-c CPU] -f FILTER FIRST SECOND
#
# PAIRS defaults to 20, CPU to the first processor this shell may run on.
# FILTER must select one benchmark of the binaries FIRST and SECOND, e.g.
#   tools/bench_pairs.sh -f tuk_snowfall before/render_bench build-bench/bench/render/render_bench
set -euo pipefail

pairs=20
# The first processor this shell may run on.
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
filter=
while getopts "n:c:f:" option; do
  case $option in
    n) pairs=$OPTARG ;;
    c) cpu=$OPTARG ;;
    f) filter=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [[ $# -ne 2 || -z $filter || ! $pairs =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [-n PAIRS] [-c CPU] -f FILTER FIRST SECOND" >&2
  exit 2
fi
first=$1
second=$2

# The real time of the one benchmark FILTER selects, and its unit.
time_of() {
  local lines
  lines=$(taskset -c "$cpu" "$1" --benchmark_filter="$filter" --benchmark_min_time=0.15 2>/dev/null | grep '^BM_') ||
    true
  if [[ $(grep -c . <<<"$lines") -ne 1 ]]; then
    echo "$0: $1 gave no single result for the filter '$filter'" >&2
    exit 1
  fi
  awk '{print $2, $3}' <<<"$lines"
}

results=()
for ((pair = 0; pair < pairs; ++pair)); do
  # Each build goes first in every other pair, so that neither is always the one a slowdown meets.
  if ((pair % 2 == 0)); then
    a=$(time_of "$first")
    b=$(time_of "$second")
  else
    b=$(time_of "$second")
    a=$(time_of "$first")
  fi
  results+=("$a $b")
done

# The value at fraction q of the sorted numbers on standard input (0.5: the
# median), interpolated between the two nearest.
at() {
  sort -g | awk -v q="$1" '{ v[NR] = $1 } END {
    i = (NR - 1) * q + 1; low = int(i); high = low < NR ? low + 1 : low
    printf "%.3f", v[low] + (i - low) * (v[high] - v[low]) }'
}

units=$(printf '%s\n' "${results[@]}" | awk '{ print $2 "/" $4 }' | sort -u)
if [[ $(grep -c . <<<"$units") -ne 1 || ${units%/*} != "${units#*/}" ]]; then
  echo "$0: the two builds report their times in different units ($units)" >&2
  exit 1
fi
column() { printf '%s\n' "${results[@]}" | awk -v c="$1" '{ print $c }'; }
ratios=$(printf '%s\n' "${results[@]}" | awk '{ printf "%.6f\n", $3 / $1 }')
echo "first:  median $(column 1 | at 0.5) ${units%/*}"
echo "second: median $(column 3 | at 0.5) ${units%/*}"
echo "second / first: median $(at 0.5 <<<"$ratios"), quartiles $(at 0.25 <<<"$ratios") to $(at 0.75 <<<"$ratios"), $pairs pairs"
