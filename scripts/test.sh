#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, then the sanitizer build, the fuzz
# targets briefly, the benchmarks in their short form and the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

BUILD_DIR=build scripts/build.sh -DPAYLUNE_WERROR=ON -DPAYLUNE_BUILD_TESTS=ON
ctest --test-dir build --output-on-failure --parallel "$jobs"

for extra in scripts/test.d/*.sh; do
    [ -f "$extra" ] && bash "$extra"
done
echo "All test stages passed."
