#!/usr/bin/env bash
# Configures and builds Paylune in BUILD_DIR (default: build) with any extra CMake arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" "${generator[@]}" "$@"
else
    cmake -S . -B "$build_dir" "$@"
fi
cmake --build "$build_dir" --parallel
