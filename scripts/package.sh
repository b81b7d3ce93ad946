#!/usr/bin/env bash
# Builds the program in BUILD_DIR (default: build) and the Debian package paylune_<version>_<arch>.deb
# beside it, then prints the package's path. Install it with: sudo apt-get install ./build/paylune_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/setup.sh package
BUILD_DIR=$build_dir scripts/build.sh "$@" >/dev/null
cmake --build "$build_dir" --target paylune >/dev/null
rm -f "$build_dir"/paylune_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/paylune_*.deb
