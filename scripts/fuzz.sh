#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own tree (build/fuzz) and runs each one
# for a bounded time (ZEL_FUZZ_SECONDS, default 60). A finding fails the script; the input
# that found it is left in build/fuzz/runs/<target>/. A target's starting inputs, when it
# has any, are in fuzz/<folder>/seeds/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/fuzz"
seconds="${ZEL_FUZZ_SECONDS:-60}"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZEL_FUZZ=ON -DZEL_SANITIZE=OFF -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_BENCH=OFF
cmake --build "$build" -j 6 --target zel_fuzzers

status=0
for fuzzer in "$build"/fuzzers/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  work="$build/runs/$name"
  mkdir -p "$work/corpus"
  seeds=()
  for dir in "$root"/fuzz/*/seeds/"$name"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  echo "Fuzzing $name for $seconds s"
  if (cd "$work" && "$fuzzer" -max_total_time="$seconds" -max_len=16384 -print_final_stats=1 corpus "${seeds[@]}" \
        >"$work/log.txt" 2>&1); then
    grep -E '^stat::number_of_executed_units' "$work/log.txt" || true
  else
    echo "$name: a finding (log: $work/log.txt)"
    tail -n 60 "$work/log.txt"
    status=1
  fi
done
exit "$status"
