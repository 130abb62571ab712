#!/usr/bin/env bash
# orv-language-server on large documents, beside orvc: builds the bench preset in $BUILD_DIR
# (default build/bench) and runs lsp_bench with RUNS (default 7) alternating runs on documents of
# SIZE_MB (default 10) million bytes; then workbench_bench, with WORKBENCH_RUNS (default 5) runs:
# formatting, a rename across a workspace and the first diagnostics while one is indexed (its
# head says which variables size them; WORKBENCH_PARTS="format" runs one part).
#
#   bench/lsp/run.sh
#   RUNS=9 SIZE_MB=20 bench/lsp/run.sh
#   LSP_BENCH_BASELINE=/path/to/older/orv-language-server LSP_BENCH_CASE=clean bench/lsp/run.sh
#
# lsp_bench prints what its columns are.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build/bench}
cmake --preset bench -B "$build" > /dev/null
cmake --build "$build" --target orvc orv-language-server lsp_bench workbench_bench -j 4 > /dev/null
echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
"$build/lsp_bench" "$build/orv-language-server" "$build/orvc" "${RUNS:-7}" "${SIZE_MB:-10}" "${SEED:-1}"
"$build/workbench_bench" "$build/orv-language-server" "$build/orvc" "${WORKBENCH_RUNS:-5}"
