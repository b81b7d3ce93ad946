#!/usr/bin/env bash
# Test stage: the whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan.
set -euo pipefail
cd "$(dirname "$0")/../.."
# -O1 -g1: line numbers in the reports, a third less compile time than -O2 -g, assertions left on.
BUILD_DIR=build-asan scripts/build.sh -DPAYLUNE_SANITIZE=ON -DPAYLUNE_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"

# Leaks are checked in every test, the Qt ones included (they report none, so nothing is suppressed).
# Any undefined behaviour stops the test that meets it.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
