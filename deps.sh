#!/usr/bin/env bash
# Installs the Debian packages the build (and, with "test", the tests) need.
set -euo pipefail
# The one CMake configuration of run.sh and test.sh looks for GoogleTest too.
pkgs=(build-essential cmake pkg-config libfltk1.3-dev portaudio19-dev libgtest-dev)
if [ "${1:-}" = test ]; then
  pkgs+=(libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool x11-apps imagemagick python3 python3-matplotlib sox alsa-utils)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
