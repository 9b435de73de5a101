#!/usr/bin/env bash
# Configures into build/ (or $BUILD_DIR) and builds everything with all cores (or $JOBS). Compiles go
# through ccache when it is installed (scripts/setup.sh installs it), so a second tree of the same
# sources builds mostly from the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "$@"
cmake --build "$dir" -j "${JOBS:-$(nproc)}"
