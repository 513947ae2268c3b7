#!/usr/bin/env bash
# Installs what is missing, builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs it under a virtual X display. Extra arguments go to ctest (for example -L theory).
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$repo_root/scripts/setup.sh"
build="$repo_root/build-tests"
cmake -S "$repo_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTONEFOLD_SANITIZE=ON -DTONEFOLD_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
