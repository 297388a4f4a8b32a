#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the game. Extra arguments go to the
# game (for example -livereload). Under sudo, only the install runs as root: the build and the game
# run as the user who called sudo, so the build folder stays theirs.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
source tools/as-caller.sh
claim_build_folder build-release
"${as_caller[@]}" cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINES_TESTS=OFF -DTESSALINES_BENCH=OFF
"${as_caller[@]}" cmake --build build-release --target tessalines
exec "${as_caller[@]}" build-release/tessalines "$@"
