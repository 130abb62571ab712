#!/usr/bin/env bash
# Whole-process benchmark of orv on generated programs of 1, 10 and 100 MB, beside `LC_ALL=C wc -w`
# on the same file, and of orvc on the same file (engine SQF, --literal and --indent, output to
# /dev/null, under -w: the generated programs hold the traps that warnings are for, and reporting
# a hundred thousand warnings is not what this measures). The programs run alternately, so that a machine whose speed drifts slows them all
# alike; the ratio of the medians is the figure to watch. Peak memory comes from /usr/bin/time -v.
# A 1 KB program is timed beside `true`, for the start-up cost.
#
#   bench/run.sh                 # builds the bench preset in build/bench
#   BUILD_DIR=build/mine RUNS=7 SIZES="1 10" bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${BUILD_DIR:-build/bench}
runs=${RUNS:-5}
sizes=${SIZES:-1 10 100}
seed=${SEED:-1}

if [ ! -x /usr/bin/time ]; then
  echo "bench/run.sh needs /usr/bin/time (Debian package: time)" >&2
  exit 1
fi

cmake --preset bench -B "$build" > /dev/null
cmake --build "$build" --target orv orvc generate -j "$(nproc)" > /dev/null
orv="$root/$build/orv"
orvc="$root/$build/orvc"
generate="$root/$build/generate"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# seconds of wall-clock time for one run of "$@", with its peak RSS (KiB) in $work/rss
timed() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null 2> /dev/null
  end=$EPOCHREALTIME
  awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt" > "$work/rss"
  echo "$start $end" | awk '{printf "%.6f\n", $2 - $1}'
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
echo "orv: $orv; $runs alternating runs per size, medians; MB = 10^6 bytes"
echo
printf '%8s %9s %9s %9s %9s %7s %10s %8s %8s %10s\n' \
  "size MB" "orv s" "orv MB/s" "wc -w s" "wc MB/s" "ratio" "RSS MB" "RSS/src" "B/token" "tokens"

# The fixed cost of a run: orv on an empty program (it ends with "No tokens provided").
mkdir -p "$work/empty/in"
: > "$work/empty/in/test.orv"
: > "$work/orv.times"
for _ in $(seq "$runs"); do
  (cd "$work/empty" && timed "$orv" || true) >> "$work/orv.times"
done
baseTime=$(median < "$work/orv.times")
baseRss=$(cat "$work/rss")

summary=()
orvcRows=()
for size in $sizes; do
  dir="$work/$size"
  mkdir -p "$dir/in"
  "$generate" "$size" "$seed" > "$dir/in/test.orv"
  bytes=$(stat -c %s "$dir/in/test.orv")
  # Generated string literals hold no line feed, so every line of the TOKENS listing is a token.
  tokens=$(cd "$dir" && "$orv" | awk '/^TOKENS:$/ {on = 1; next} /^OUTPUT:$/ {on = 0} on {n++} END {print n}')

  : > "$work/orv.times"
  : > "$work/wc.times"
  : > "$work/orv.rss"
  for mode in engine literal indent; do : > "$work/orvc-$mode.times"; : > "$work/orvc-$mode.rss"; done
  for _ in $(seq "$runs"); do
    (cd "$dir" && timed "$orv") >> "$work/orv.times"
    cat "$work/rss" >> "$work/orv.rss"
    LC_ALL=C timed wc -w "$dir/in/test.orv" >> "$work/wc.times"
    timed "$orvc" -w "$dir/in/test.orv" >> "$work/orvc-engine.times"
    cat "$work/rss" >> "$work/orvc-engine.rss"
    timed "$orvc" -w --literal "$dir/in/test.orv" >> "$work/orvc-literal.times"
    cat "$work/rss" >> "$work/orvc-literal.rss"
    timed "$orvc" -w --indent "$dir/in/test.orv" >> "$work/orvc-indent.times"
    cat "$work/rss" >> "$work/orvc-indent.rss"
  done
  orvcTimes="$(median < "$work/orvc-engine.times") $(median < "$work/orvc-literal.times") $(median < "$work/orvc-indent.times")"
  orvcRss="$(sort -n "$work/orvc-engine.rss" | tail -1) $(sort -n "$work/orvc-indent.rss" | tail -1)"
  orvTime=$(median < "$work/orv.times")
  wcTime=$(median < "$work/wc.times")
  rssKiB=$(sort -n "$work/orv.rss" | tail -1)
  awk -v size="$size" -v bytes="$bytes" -v tokens="$tokens" -v o="$orvTime" -v w="$wcTime" \
    -v rss="$rssKiB" 'BEGIN {
      mb = bytes / 1e6; rssBytes = rss * 1024
      printf "%8s %9.4f %9.1f %9.4f %9.1f %7.3f %10.1f %8.2f %8.1f %10d\n",
        size, o, mb / o, w, mb / w, o / w, rssBytes / 1e6, rssBytes / bytes, rssBytes / tokens, tokens
    }'
  summary+=("$size $bytes $orvTime $rssKiB")
  orvcRows+=("$size $bytes $orvTime $wcTime $orvcTimes $orvcRss")
done

# orvc beside orv on the same files: engine SQF (the default), --literal (orv's OUTPUT) and
# --indent, all under -w and written to /dev/null; orv writes its listings too.
echo
printf '%8s %9s %9s %10s %9s %12s %11s %11s %9s %13s\n' \
  "size MB" "orv s" "orvc s" "orvc/orv" "wc ratio" "--literal s" "--indent s" "indent/orvc" "RSS/src" "indent RSS/src"
for entry in "${orvcRows[@]}"; do
  echo "$entry" | awk '{
    printf "%8s %9.4f %9.4f %10.3f %9.3f %12.4f %11.4f %11.3f %9.2f %13.2f\n",
      $1, $3, $5, $5 / $3, $5 / $4, $6, $7, $7 / $5, $8 * 1024 / $2, $9 * 1024 / $2
  }'
done

# Scaling: time and memory per source byte, relative to the largest size; then the same less the
# fixed cost of a run (start-up, the program's own pages), which is most of a small run.
echo
printf 'fixed cost (empty program): %.4f s, %.1f MB RSS\n' "$baseTime" "$(echo "$baseRss" | awk '{print $1 * 1024 / 1e6}')"
printf '%8s %16s %16s %20s %20s\n' "size MB" "s per MB (rel)" "RSS per B (rel)" "net s per MB (rel)" "net RSS per B (rel)"
last=${summary[${#summary[@]} - 1]}
for entry in "${summary[@]}"; do
  echo "$entry $last $baseTime $baseRss" | awk '{
    t = $3 / $2; r = $4 / $2; T = $7 / $6; R = $8 / $6
    nt = ($3 - $9) / $2; nr = ($4 - $10) / $2; NT = ($7 - $9) / $6; NR = ($8 - $10) / $6
    printf "%8s %16.3f %16.3f %20.3f %20.3f\n", $1, t / T, r / R, nt / NT, nr / NR
  }'
done

# Start-up: a 1 KB program beside `true`.
dir="$work/small"
mkdir -p "$dir/in"
"$generate" 0.001 "$seed" > "$dir/in/test.orv"
: > "$work/orv.times"
: > "$work/true.times"
for _ in $(seq $((runs * 4))); do
  (cd "$dir" && timed "$orv") >> "$work/orv.times"
  timed true >> "$work/true.times"
done
echo
printf '1 KB program (%d bytes): orv %.4f s, true %.4f s (medians of %d)\n' \
  "$(stat -c %s "$dir/in/test.orv")" "$(median < "$work/orv.times")" \
  "$(median < "$work/true.times")" $((runs * 4))
