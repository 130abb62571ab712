#!/usr/bin/env bash
# The folder benchmark of orvc: compiles a generated tree of Orv sources with one worker and with
# one worker per core, and prints files per second for each.
#
#   bench/orvc/run.sh [BUILD_DIR] [FILES] [KB_PER_FILE]
#
# BUILD_DIR must hold orvc and the benchmarks' `generate` (a build with ORV_BENCH=ON, e.g.
# `cmake --preset bench && cmake --build build/bench`); it defaults to build/bench. The tree,
# FILES files (default 2000) of about KB_PER_FILE thousand bytes (default 50) in 20 folders of two
# levels, is the same on every run (seed = file number) and is kept in $ORVC_BENCH_TREE (default
# /tmp/orvc-bench-tree-FILES-KB) for the next run. Each mode runs $ORVC_BENCH_RUNS times (default
# 3) into a fresh output folder; the best time counts.
set -euo pipefail

build=${1:-build/bench}
files=${2:-2000}
kilobytes=${3:-50}
runs=${ORVC_BENCH_RUNS:-3}
tree=${ORVC_BENCH_TREE:-/tmp/orvc-bench-tree-$files-$kilobytes}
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

# Best wall time of $runs runs of orvc with the given options, in nanoseconds.
best() {
  local bestTime=0 start end elapsed
  for ((run = 0; run < runs; run++)); do
    rm -rf "$out/sqf"
    start=$(date +%s%N)
    "$orvc" "$tree" -o "$out/sqf" "$@" 2>"$out/log" || {
      echo "run.sh: orvc $* failed:" >&2
      tail -5 "$out/log" >&2
      exit 1
    }
    end=$(date +%s%N)
    grep -qx "$files files compiled, 0 failed" "$out/log" || {
      echo "run.sh: unexpected summary: $(tail -1 "$out/log")" >&2
      exit 1
    }
    elapsed=$((end - start))
    if ((bestTime == 0 || elapsed < bestTime)); then bestTime=$elapsed; fi
  done
  echo "$bestTime"
}

report() {
  local label=$1 nanoseconds=$2
  awk -v label="$label" -v ns="$nanoseconds" -v files="$files" -v bytes="$bytes" 'BEGIN {
    s = ns / 1e9
    printf "%-22s %8.3f s  %9.0f files/s  %7.1f MB/s\n", label, s, files / s, bytes / 1e6 / s
  }'
}

report "orvc -j 1" "$(best -j 1)"
report "orvc (all $cores cores)" "$(best)"
