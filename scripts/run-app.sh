#!/usr/bin/env bash
# Installs what is missing, builds the release configuration (application, plug-in and benchmarks)
# and starts the standalone application.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$repo_root/scripts/setup.sh"
cmake -S "$repo_root" -B "$repo_root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTONEFOLD_BUILD_TESTS=OFF
cmake --build "$repo_root/build" -j "$jobs"

exec "$repo_root/build/Tonefold_artefacts/RelWithDebInfo/Standalone/Tonefold" "$@"
