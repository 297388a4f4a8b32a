#!/usr/bin/env bash
# Installs what is missing, builds everything but the benchmarks with AddressSanitizer and
# UndefinedBehaviorSanitizer (optimised a little, so the tests run fast) and runs every test through
# ctest, each test program split into shuffled shards. This tree is a unity build (sources compiled
# in batches): it builds in about half the time; the ordinary trees compile file by file, so a
# missing include still shows there. Under sudo, only the install runs as root: the build and the
# tests run as the user who called sudo, so build-asan/ stays theirs. Arguments go to ctest, to run
# fewer tests: `tools/test.sh -R game_tests` builds everything and runs the entries whose name holds
# "game_tests" (ctest -N --test-dir build-asan lists them); a pattern that matches none fails.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --test
source tools/as-caller.sh
source tools/own-session.sh
claim_build_folder build-asan
in_own_session "${as_caller[@]}" cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DTESSALINES_SANITIZE=ON -DTESSALINES_TESTS=ON -DTESSALINES_BENCH=OFF -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_UNITY_BUILD_BATCH_SIZE=8
in_own_session "${as_caller[@]}" cmake --build build-asan
in_own_session "${as_caller[@]}" env ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$(nproc)" "$@"
