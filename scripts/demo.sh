#!/usr/bin/env bash
# Builds the library and runs the demo host, which writes its results into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
mkdir -p out
./build/bin/demo_host out
