#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded time.
#
#   scripts/fuzz.sh SECONDS [TARGET...]     e.g. scripts/fuzz.sh 600 compose_html
#
# Each target starts from its seeds in fuzz/corpus/<target>/ and keeps what it learns in
# build-fuzz/corpus/<target>/ between runs. An input that crashes a target is copied into
# fuzz/corpus/<target>/, where the normal test test_fuzz_replay replays it on every build; commit it
# together with the fix. Targets run side by side, as many at a time as there are processors.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
all_targets=(parse_amount parse_month parse_whole money_text compose_txt compose_html export_xlsx
             statement_csv statement_ofx)
targets=("${@:-${all_targets[@]}}")
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
parallel=${FUZZ_JOBS:-$(nproc)}

paylune_configure "$build_dir" -DPAYLUNE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build_dir" --target fuzz_all --parallel

run_target() {
    local target=$1
    local corpus="$build_dir/corpus/$target" artifacts="$build_dir/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    if "$build_dir/fuzz/fuzz_$target" "$corpus" "fuzz/corpus/$target" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" >"$build_dir/logs/$target.log" 2>&1; then
        echo "fuzz $target: $(grep -Eo 'Done [0-9]+ runs' "$build_dir/logs/$target.log" | tail -1), no failure"
    else
        echo "fuzz $target: FAILED (log: $build_dir/logs/$target.log)"
    fi
}

mkdir -p "$build_dir/logs"
rm -rf "$build_dir/artifacts"
for target in "${targets[@]}"; do
    [ -x "$build_dir/fuzz/fuzz_$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
    run_target "$target" &
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
done
wait

failed=0
for target in "${targets[@]}"; do
    for found in "$build_dir/artifacts/$target"/*; do
        [ -f "$found" ] || continue
        failed=1
        cp "$found" "fuzz/corpus/$target/"
        echo "fuzz $target: $(basename "$found") added to fuzz/corpus/$target/" >&2
        grep -E 'ERROR|broken rule|SUMMARY' "$build_dir/logs/$target.log" | head -5 >&2 || true
    done
    if ! grep -q 'Done [0-9]* runs' "$build_dir/logs/$target.log"; then
        failed=1
        tail -20 "$build_dir/logs/$target.log" >&2
    fi
done
[ "$failed" -eq 0 ] || { echo "Fuzzing found failures (see above)." >&2; exit 1; }
echo "Fuzzing passed: ${#targets[@]} targets, $seconds s each."
