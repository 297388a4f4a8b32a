#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts the game. Extra arguments go to the
# game (for example -livereload).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINES_TESTS=OFF -DTESSALINES_BENCH=OFF
cmake --build build-release --target tessalines
exec build-release/tessalines "$@"
