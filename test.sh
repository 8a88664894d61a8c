#!/usr/bin/env bash
# Installs what is missing, builds with warnings and sanitizers, runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh --with-fuzz

build=build/test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZEL_SANITIZE=ON -DZEL_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Every test, and every benchmark program once at its smallest size (label "bench").
(cd "$build" && ctest --output-on-failure -j "$(nproc)")

# Fuzzers build with clang in a separate tree and each runs for a bounded time.
if [ -x scripts/fuzz.sh ]; then
  ./scripts/fuzz.sh
fi
