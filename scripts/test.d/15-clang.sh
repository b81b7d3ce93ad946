#!/usr/bin/env bash
# Test stage: the core and GUI suites built with clang in build-clang, warnings as errors, so a fault
# that only one compiler shows (such as the order in which units initialise) fails here.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh
build_dir=${CLANG_BUILD_DIR:-build-clang}
# The benchmarks and tools come to a few files of the build, so everything is built: they compile with
# clang too.
paylune_configure "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPAYLUNE_WERROR=ON >/dev/null
cmake --build "$build_dir" --parallel
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" -L 'core|gui'
echo "15-clang: passed"
