#!/usr/bin/env bash
# Builds the release configuration and runs the benchmarks. Extra arguments go to the benchmark
# binary (for example --benchmark_filter=recognise).
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$repo_root/scripts/setup.sh"
cmake -S "$repo_root" -B "$repo_root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONEFOLD_BUILD_TESTS=OFF
cmake --build "$repo_root/build" -j "$jobs" --target tonefold_bench
"$repo_root/build/tonefold_bench" "$@"
