#!/usr/bin/env bash
# From a fresh clone: installs dependencies, builds and runs every test (the short export fuzz
# run among them), then builds again with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the suite there. Each step reports how long it took.
#   --fuzz-calls N   also a longer fuzz run of N calls on each part (tab, flanged tray, its flat) in
#                    each build (seed: --fuzz-seed, 1)
#   --no-sanitize    skip the sanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_calls=""
fuzz_seed=1
sanitize=1
while [ $# -gt 0 ]; do
  case "$1" in
    --fuzz-calls) fuzz_calls="$2"; shift 2 ;;
    --fuzz-seed) fuzz_seed="$2"; shift 2 ;;
    --no-sanitize) sanitize=0; shift ;;
    *) echo "usage: $0 [--fuzz-calls N] [--fuzz-seed N] [--no-sanitize]" >&2; exit 2 ;;
  esac
done

step() {
  local name="$1" start=$SECONDS
  shift
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

suite() {
  local dir="$1"
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)")
  if [ -n "$fuzz_calls" ]; then
    for part in tab tray flat; do
      "$dir/bin/fuzz_exports" --part "$part" --seed "$fuzz_seed" --calls "$fuzz_calls" | tail -n 25
    done
  fi
}

step setup ./scripts/setup.sh
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
step "include graph" python3 scripts/check_includes.py
step build ./scripts/build.sh "${launcher[@]}"
step tests suite build

if [ "$sanitize" = 1 ]; then
  # Benchmarks and the demo add nothing the suite does not run already.
  # -O1 with line tables only: the sanitizers' own advice, and about half the compile time of
  # the main build's -O2 -g; NDEBUG kept so both builds test the same code.
  step "sanitizer build" env BUILD_DIR=build-asan ./scripts/build.sh "${launcher[@]}" \
    -DTINSMITH_SANITIZE=ON -DTINSMITH_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  step "sanitizer tests" suite build-asan
fi
