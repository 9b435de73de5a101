#!/usr/bin/env bash
# From a fresh clone: installs dependencies, builds and runs every test (the short export fuzz
# run among them), installs the library into build/install and builds and runs the host of
# tests/consumer against that tree (through its CMake package and its pkg-config file). With
# --sanitize (CI asks for it) it then builds again with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs the suite there. Each step reports how
# long it took.
#   --fuzz-calls N   also a longer fuzz run of N calls on each part (tab, flanged tray, its flat) in
#                    each build (seed: --fuzz-seed, 1)
#   --sanitize       add the sanitizer build and its run (--no-sanitize: without, the default)
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_calls=""
fuzz_seed=1
sanitize=0
while [ $# -gt 0 ]; do
  case "$1" in
    --fuzz-calls) fuzz_calls="$2"; shift 2 ;;
    --fuzz-seed) fuzz_seed="$2"; shift 2 ;;
    --sanitize) sanitize=1; shift ;;
    --no-sanitize) sanitize=0; shift ;;
    *) echo "usage: $0 [--fuzz-calls N] [--fuzz-seed N] [--sanitize | --no-sanitize]" >&2; exit 2 ;;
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

# The installed tree as a host sees it: the package found by find_package(Tinsmith), and the same
# host compiled and linked with what pkg-config says, each run.
consumer() {
  local prefix="$PWD/build/install" out="$PWD/build/consumer"
  rm -rf "$prefix" "$out"
  cmake --install build --prefix "$prefix" > /dev/null
  # The kernel's test-only header stays out of the installed tree.
  if [ -e "$prefix/include/qz/qz_test.h" ]; then echo "qz_test.h was installed" >&2; return 1; fi
  cmake -S tests/consumer -B "$out" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
  cmake --build "$out"
  "$out/consumer_host"
  local pc="$prefix/lib/pkgconfig" libdir
  libdir="$(PKG_CONFIG_PATH="$pc" pkg-config --variable=libdir tinsmith)"
  # shellcheck disable=SC2046  # the flags are separate words
  cc -std=c99 -Wall -Wextra -pedantic -Werror tests/consumer/host.c -o "$out/consumer_host_pc" \
    $(PKG_CONFIG_PATH="$pc" pkg-config --cflags --libs tinsmith) -lm -Wl,-rpath,"$libdir"
  "$out/consumer_host_pc"
}

# Let the compiler cache serve units that read a precompiled header.
export CCACHE_SLOPPINESS=pch_defines,time_macros
step setup ./scripts/setup.sh
step "include graph" python3 scripts/check_includes.py
step "vocabulary" python3 scripts/check_vocabulary.py
# CI's trees precompile the common headers, compile the test programs in batches of files and keep
# line tables only: the two builds are most of a run, and a 2-core machine must finish within the
# limit from a cold start. Everyday trees (scripts/build.sh alone) keep full debug information,
# file-by-file test builds and their compiler cache.
step build ./scripts/build.sh -DTINSMITH_PCH=ON -DTINSMITH_UNITY_TESTS=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
step tests suite build
step "installed package" consumer

if [ "$sanitize" = 1 ]; then
  # Benchmarks and the demo add nothing the suite does not run already.
  # -O1 with line tables only: the sanitizers' own advice, and about half the compile time of
  # the main build's -O2 -g; NDEBUG kept so both builds test the same code.
  step "sanitizer build" env BUILD_DIR=build-asan ./scripts/build.sh \
    -DTINSMITH_SANITIZE=ON -DTINSMITH_BUILD_BENCH=OFF -DTINSMITH_PCH=ON -DTINSMITH_UNITY_TESTS=ON \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  step "sanitizer tests" suite build-asan
fi
