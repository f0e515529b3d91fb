#!/usr/bin/env bash
# Builds the emulator and starts it in run/, a working copy of the bundled data
# directory. Bundled files are copied in only where run/ has none, so saved
# models and settings survive rebuilds; the repository's copy is never written.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target emu_devo12e
mkdir -p run/filesystem
cp -rn filesystem/devo12e run/filesystem/
cd run
exec ../build/emu_devo12e "$@"
