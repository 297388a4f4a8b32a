#!/usr/bin/env bash
# Builds the threaded tests with ThreadSanitizer in a tree of their own (it cannot share one with
# AddressSanitizer) and runs them: the CPU compositor and its worker pool, the rasteriser, and the
# conformance and parity suites of both back ends (a program of the platform layer alone); then
# trace lines from those workers and the asset loader reaching the debug console, standard output's
# writer and its queue, and the asset loader (its results, a failing load, live reload beside it,
# quitting mid-load), in a program of the whole stack, headless. Any report fails the run. Under
# sudo, only the install runs as root, as in tools/test.sh.
set -euo pipefail
if (($#)); then
  echo "$(basename "$0") takes no arguments; to run some tests of its tree once it has run: ctest --test-dir build-tsan --output-on-failure -R <name>" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
source tools/as-caller.sh
source tools/own-session.sh
claim_build_folder build-tsan
in_own_session "${as_caller[@]}" cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DTESSALINES_TSAN=ON -DTESSALINES_TESTS=ON -DTESSALINES_BENCH=OFF
in_own_session "${as_caller[@]}" cmake --build build-tsan --target renderer_tsan_tests threads_tsan_tests
in_own_session "${as_caller[@]}" ctest --test-dir build-tsan -R '^(renderer|threads)_tsan_tests$' --output-on-failure --no-tests=error
