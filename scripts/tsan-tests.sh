#!/usr/bin/env bash
# Developer check, not part of CI: builds the suite with ThreadSanitizer and runs the given ctest
# selection (by default the tests named "*Threads*").
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$repo_root/scripts/setup.sh"
build="$repo_root/build-tsan"
cmake -S "$repo_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTONEFOLD_TSAN=ON -DTONEFOLD_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
cd "$build"
if [ $# -eq 0 ]; then set -- -R Threads; fi
TSAN_OPTIONS="halt_on_error=1" xvfb-run -a ctest --output-on-failure --no-tests=error "$@"
