#!/usr/bin/env bash
# Configures and builds Paylune in BUILD_DIR (default: build) with any extra CMake arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
build_dir=${BUILD_DIR:-build}
paylune_configure "$build_dir" "$@"
cmake --build "$build_dir" --parallel
