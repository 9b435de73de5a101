#!/usr/bin/env bash
# Builds in release mode and runs every benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_TYPE=Release ./scripts/build.sh
for b in build/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
