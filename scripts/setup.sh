#!/usr/bin/env bash
# Installs every system package the build, tests, demo and benchmarks need. Safe to run again.
set -euo pipefail
pkgs=(cmake g++ ninja-build pkg-config python3
      libocct-modeling-algorithms-dev libocct-modeling-data-dev libocct-foundation-dev
      libocct-data-exchange-dev libtbb-dev
      libgtest-dev libgmock-dev libbenchmark-dev ccache)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
