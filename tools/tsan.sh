#!/usr/bin/env bash
# Builds the renderer's tests with ThreadSanitizer in a tree of their own (it cannot share one with
# AddressSanitizer) and runs them: the CPU compositor and its worker pool, the rasteriser, and the
# conformance and parity suites of both back ends. Any report fails the run. Only the platform layer
# and that one test program are built, so it takes a few minutes on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DTESSALINES_TSAN=ON -DTESSALINES_BENCH=OFF
cmake --build build-tsan --target renderer_tsan_tests
ctest --test-dir build-tsan -R '^renderer_tsan_tests$' --output-on-failure
