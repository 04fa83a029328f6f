#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
preset=linux
if [ "${CI:-}" = "true" ]; then preset=linux-ci; fi
cmake --preset "$preset"
# The Linux build also cross-builds the Windows programs (preset windows or
# windows-ci, in build/windows), and its tests run them under Wine.
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
