#!/usr/bin/env bash
# The checks CI adds to the tests: the sources follow .clang-format, and a release build (what
# players build, benchmarks included) compiles file by file with warnings as errors, so a missing
# include fails here where the unity build hides it. Its tests then run once more, unsanitized:
# the few that the sanitizers cannot take (memory measured, an address-space limit) run only here.
# Under sudo, only the install runs as root, as in tools/test.sh.
set -euo pipefail
if (($#)); then
  echo "$(basename "$0") takes no arguments; to run some tests of its tree once it has run: ctest --test-dir build-check --output-on-failure -R <name>" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
source tools/as-caller.sh
source tools/own-session.sh
claim_build_folder build-check
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror
in_own_session "${as_caller[@]}" cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINES_TESTS=ON -DTESSALINES_BENCH=ON \
  -DTESSALINES_WERROR=ON
in_own_session "${as_caller[@]}" cmake --build build-check
in_own_session "${as_caller[@]}" ctest --test-dir build-check --output-on-failure --no-tests=error -j "$(nproc)"
