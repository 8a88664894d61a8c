#!/usr/bin/env bash
# Builds the tests of what runs on threads of its own with ThreadSanitizer, in a tree of
# their own (build/tsan, no AddressSanitizer), and runs them: the workbook written on
# several threads, the packer's deflating threads, the export library's write under its
# window, the exchange dialogs' jobs that run apart, the end of the desktop session
# during them, and the run's look for a sensor with the serial readers. Qt and the other
# libraries of the system are not built with the sanitizer: what is reported of their
# own threads alone is left out by scripts/tsan.supp, which names them. A report fails
# the script (the test that made it fails).
#   ZEL_TSAN_TESTS="test_exchange test_desktop_end" scripts/tsan.sh   runs only those
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build/tsan"
tests=(${ZEL_TSAN_TESTS:-test_exchange test_export test_export_library test_exchange_dialogs test_desktop_end test_session_run})

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_TSAN=ON -DZEL_SANITIZE=OFF -DZEL_BUILD_BENCH=OFF \
  >/dev/null
cmake --build "$build" -j "${ZEL_JOBS:-6}" --target "${tests[@]}"

export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp second_deadlock_stack=1 history_size=4 die_after_fork=0 exitcode=66 ${TSAN_OPTIONS:-}"
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
cd "$build"
ctest -R "$pattern" --output-on-failure -j "${ZEL_JOBS:-6}" --timeout 1800
