#!/usr/bin/env bash
# From a fresh clone: installs dependencies, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
python3 scripts/check_includes.py
./scripts/build.sh
cd build
ctest --output-on-failure -j "$(nproc)"
