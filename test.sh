#!/usr/bin/env bash
# Installs what is missing (what ./run.sh installs and the test tools),
# builds every test (with sanitizers and the fuzz targets) and runs them all.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup-debian.sh --tests
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKO_TESTS=ON \
  -DVELKO_SANITIZE=ON -DVELKO_FUZZ=ON -DVELKO_WERROR=ON >/dev/null
cmake --build build-test

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-test
ctest --output-on-failure -j"$(nproc)" --timeout 900
