#!/usr/bin/env bash
# The folder benchmark of orvc: compiles a generated tree of Orv sources with -j 1, 2, 4 and 8 and
# with the default (one worker per core), and prints the scaling table: wall time, files and MB
# per second, the speed-up over -j 1, and page faults per file.
#
#   bench/orvc/run.sh [BUILD_DIR] [FILES] [KB_PER_FILE]
#
# BUILD_DIR must hold orvc and the benchmarks' `generate` (a build with ORV_BENCH=ON, e.g.
# `cmake --preset bench && cmake --build build/bench`); it defaults to build/bench. The tree,
# FILES files (default 2000) of about KB_PER_FILE thousand bytes (default 50) in 20 folders of two
# levels, is the same on every run (seed = file number) and is kept in $ORVC_BENCH_TREE (default
# /tmp/orvc-bench-tree-FILES-KB) for the next run. Each setting runs $ORVC_BENCH_RUNS times
# (default 7) into a fresh output folder, the settings taking turns so that a machine whose speed
# drifts slows them alike; the median counts. With ORVC_BENCH_BASELINE set to another orvc (a
# build from before a change), that orvc takes its turn beside each setting too, and its rows
# follow, so that before and after come from one run. $ORVC_BENCH_OPTIONS go to every orvc run
# (for instance "-w" or "--literal").
set -euo pipefail

build=${1:-build/bench}
files=${2:-2000}
kilobytes=${3:-50}
runs=${ORVC_BENCH_RUNS:-7}
baseline=${ORVC_BENCH_BASELINE:-}
tree=${ORVC_BENCH_TREE:-/tmp/orvc-bench-tree-$files-$kilobytes}
read -ra extra <<<"${ORVC_BENCH_OPTIONS:-}"
orvc=$build/orvc
generate=$build/bench/generate
[[ -x $generate ]] || generate=$build/generate

for program in "$orvc" "$generate"; do
  if [[ ! -x $program ]]; then
    echo "run.sh: $program not found; build with ORV_BENCH=ON first" >&2
    exit 2
  fi
done

# The tree, made once: the marker file names what it holds.
marker="$tree/.complete-$files-$kilobytes"
if [[ ! -e $marker ]]; then
  rm -rf "$tree"
  size=$(awk -v kb="$kilobytes" 'BEGIN { printf "%.3f", kb / 1000 }')
  for ((i = 0; i < files; i++)); do
    folder="$tree/mod$((i % 20))/part$((i / 20 % 5))"
    mkdir -p "$folder"
    "$generate" "$size" "$((i + 1))" >"$folder/file$i.orv"
  done
  touch "$marker"
fi
bytes=$(find "$tree" -name '*.orv' -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
cores=$(nproc)
echo "tree: $files files, $((bytes / 1000)) kB in all, in $tree; $cores cores"

out=$(mktemp -d /tmp/orvc-bench-out-XXXXXX)
trap 'rm -rf "$out"' EXIT

# One run of orvc ($1) with the options that follow: appends its wall time in seconds to
# $out/times.LABEL ($2 is the label); where perf can count them, a second run under perf stat, not
# timed, appends its page faults to $out/faults.LABEL. perf takes some 20 ms to start and stop,
# which would count against every setting alike and flatten the speed-ups.
once() {
  local program=$1 label=$2 start end faults
  shift 2
  rm -rf "$out/sqf"
  start=$EPOCHREALTIME
  "$program" "$tree" -o "$out/sqf" "${extra[@]}" "$@" 2>"$out/log" || fail "$program" "$@"
  end=$EPOCHREALTIME
  grep -Eqx "$files files compiled, 0 failed(, [0-9]+ warnings?)?" "$out/log" || {
    echo "run.sh: unexpected summary: $(tail -1 "$out/log")" >&2
    exit 1
  }
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }' >>"$out/times.$label"
  if [[ -n $perf ]]; then
    rm -rf "$out/sqf"
    perf stat -x, -e page-faults -o "$out/perf" "$program" "$tree" -o "$out/sqf" "${extra[@]}" "$@" 2>"$out/log" ||
      fail "$program" "$@"
    faults=$(awk -F, '/page-faults/ { print $1 }' "$out/perf")
    echo "${faults:-0}" >>"$out/faults.$label"
  fi
}
fail() {
  echo "run.sh: $* failed:" >&2
  tail -5 "$out/log" >&2
  exit 1
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# perf counts the page faults, where it can.
perf=
if command -v perf >/dev/null && perf stat -e page-faults true >/dev/null 2>&1; then perf=1; fi

settings=("-j 1" "-j 2" "-j 4" "-j 8" "default")
programs=(new)
[[ -n $baseline ]] && programs+=(old)
for ((run = 0; run < runs; run++)); do
  for setting in "${settings[@]}"; do
    for which in "${programs[@]}"; do
      program=$orvc
      [[ $which == old ]] && program=$baseline
      label="$which.${setting// /}"
      if [[ $setting == default ]]; then once "$program" "$label"; else once "$program" "$label" $setting; fi
    done
  done
done

echo "medians of $runs runs; speed-up against -j 1 of the same orvc; faults per file from perf stat"
printf '%-5s %-13s %9s %9s %8s %9s %12s\n' orvc setting "time s" "files/s" "MB/s" speed-up "faults/file"
for which in "${programs[@]}"; do
  name=$orvc
  [[ $which == old ]] && name=$baseline
  one=$(median <"$out/times.$which.-j1")
  for setting in "${settings[@]}"; do
    label="$which.${setting// /}"
    time=$(median <"$out/times.$label")
    faults=-
    [[ -n $perf ]] && faults=$(median <"$out/faults.$label")
    shown=$setting
    [[ $setting == default ]] && shown="default ($cores)"
    awk -v which="$which" -v setting="$shown" -v s="$time" -v one="$one" -v files="$files" \
      -v bytes="$bytes" -v faults="$faults" 'BEGIN {
      f = (faults == "-") ? "-" : sprintf("%.1f", faults / files)
      printf "%-5s %-13s %9.3f %9.0f %8.1f %9.2f %12s\n", which, setting, s, files / s, bytes / 1e6 / s, one / s, f
    }'
  done
done
[[ -n $baseline ]] && echo "new: $orvc; old: $baseline"
exit 0
