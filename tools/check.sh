#!/usr/bin/env bash
# The checks CI adds to the tests: the sources follow .clang-format, and a release build with the
# tests off (what players build) compiles with warnings as errors, benchmarks included.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINES_TESTS=OFF -DTESSALINES_BENCH=ON \
  -DTESSALINES_WERROR=ON
cmake --build build-check
