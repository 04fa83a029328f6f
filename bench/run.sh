#!/usr/bin/env bash
# Builds what the benchmarks need in build/linux and runs them all: one
# table. Options go to the driver (see bench/run_benchmarks.cpp), e.g.
#   bash bench/run.sh --runs 40 --requests 20000
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# An existing build keeps its configuration (linux or linux-ci).
[ -f build/linux/CMakeCache.txt ] || cmake --preset linux >/dev/null
cmake --build build/linux --target run_benchmarks
exec build/linux/bench/run_benchmarks "$@"
