#!/usr/bin/env bash
# The checks CI adds to the tests: the sources follow .clang-format, and a release build with the
# tests off (what players build) compiles with warnings as errors, benchmarks included. Under
# sudo, only the install runs as root, as in tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
source tools/as-caller.sh
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
"${as_caller[@]}" cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINES_TESTS=OFF -DTESSALINES_BENCH=ON \
  -DTESSALINES_WERROR=ON
"${as_caller[@]}" cmake --build build-check
