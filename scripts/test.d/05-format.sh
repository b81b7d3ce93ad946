#!/usr/bin/env bash
# Test stage: every C++ file of the project is laid out as the project's .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "05-format: these files differ from .clang-format; run: clang-format -i \$(git ls-files '*.cpp' '*.h')" >&2
    exit 1
fi
echo "05-format: ${#files[@]} files as .clang-format says"
