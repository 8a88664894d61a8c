#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program in run/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_BENCH=OFF
cmake --build build/release -j "$(nproc)"
mkdir -p run
# The simulator's beat intervals, for a working folder that has none of its own.
if [ -z "$(find run -maxdepth 1 -iname nf -print -quit)" ]; then
  cp build/release/bin/nf run/nf
fi
cd run
exec ../build/release/bin/zel "$@"
