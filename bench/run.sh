#!/usr/bin/env bash
# Builds what the benchmarks need in build/linux and runs them all: one
# table. Options go to the driver (see bench/run_benchmarks.cpp), e.g.
#   bash bench/run.sh --runs 40 --requests 20000
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Another WebKitGTK browser to compare start-up with; only the benchmarks
# want it, so only they install it.
if ! command -v surf >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends surf </dev/null || true
fi
# An existing build keeps its configuration (linux or linux-ci).
[ -f build/linux/CMakeCache.txt ] || cmake --preset linux >/dev/null
cmake --build build/linux --target run_benchmarks
exec build/linux/bench/run_benchmarks "$@"
