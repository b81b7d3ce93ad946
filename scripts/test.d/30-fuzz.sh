#!/usr/bin/env bash
# Test stage: every libFuzzer target for about 20 seconds (scripts/fuzz.sh runs them side by side).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/fuzz.sh "${PAYLUNE_FUZZ_SECONDS:-20}"
