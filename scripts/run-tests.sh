#!/usr/bin/env bash
# Installs what is missing, builds the test suite and runs it under a virtual X display.
#   ./scripts/run-tests.sh [debug|release] [ctest arguments...]
# debug (the default): AddressSanitizer and UndefinedBehaviorSanitizer, in build-tests.
# release: optimised, without sanitizers, in build-tests-release.
# Further arguments go to ctest (for example -L theory).
set -euo pipefail
source "$(dirname "$0")/common.sh"

configuration="debug"

case "${1:-}" in
    debug|release)
        configuration="$1"
        shift
        ;;
esac

"$repo_root/scripts/setup.sh"

if [ "$configuration" = "release" ]; then
    build="$repo_root/build-tests-release"
    cmake -S "$repo_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEFOLD_SANITIZE=OFF -DTONEFOLD_BUILD_BENCH=OFF
else
    build="$repo_root/build-tests"
    cmake -S "$repo_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTONEFOLD_SANITIZE=ON -DTONEFOLD_BUILD_BENCH=OFF
fi

cmake --build "$build" -j "$jobs"
cd "$build"
# -noreset: the display server would otherwise reset whenever its last client leaves, and a test
# that connects during the reset dies of a broken pipe.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
