#!/usr/bin/env bash
# Builds Quiba from scratch and runs every test: first the normal build (engine,
# command line, window program and their tests), then the engine's tests once more
# under AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc 2>/dev/null || echo 2)"

echo "== normal build"
cmake --preset default --fresh >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

echo "== engine under AddressSanitizer + UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cmake --preset asan --fresh >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
