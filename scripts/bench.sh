#!/usr/bin/env bash
# Builds Release in build-bench, generates the 50-year database (the store's own schema, index
# included; each benchmark program makes its copy without the index itself), runs the store
# benchmarks (all cores, then pinned to two cores), the report benchmarks, the screen loads and the
# start-up measure, and prints their figures and ratios. Everything printed is also kept in
# build-bench/bench-results/.
#
# Knobs: BUILD_DIR (default build-bench), BENCH_MIN_TIME (seconds, default 0.3),
# BENCH_REPETITIONS (default 3; the summaries use the median), BENCH_FILTER (a benchmark regex),
# SKIP_PINNED=1, SKIP_STARTUP=1 (everything but the start-up measure), RUNS (start-up runs per
# program, default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
build_dir=${BUILD_DIR:-build-bench}
min_time=${BENCH_MIN_TIME:-0.3}
repetitions=${BENCH_REPETITIONS:-3}
filter=${BENCH_FILTER:-.}
results=$build_dir/bench-results
data=$build_dir/bench-data

paylune_configure "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target paylune paylune_generate_db paylune_bench_store paylune_bench_reports \
    paylune_bench_screens paylune_bench_app paylune_bench_insights
if [ ! -x "$build_dir/bench/paylune_bench_store" ]; then
    echo "bench: the benchmarks were not built (Google Benchmark missing? see scripts/setup.sh)" >&2
    exit 1
fi

mkdir -p "$results" "$data"
"$build_dir/bench/paylune_generate_db" --out "$data/paylune-50y.db"

common=(--paylune_db="$data/paylune-50y.db" --benchmark_min_time="$min_time"
        --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
        --benchmark_color=false --benchmark_filter="$filter")

run() { # label output command...
    local label=$1 output=$2
    shift 2
    echo
    echo "==== $label ===="
    local work
    work=$(mktemp -d /tmp/paylune-bench.XXXXXX)
    "$@" --paylune_workdir="$work" | tee "$output"
    rm -rf "$work"
}

echo "Machine: $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), load $(cut -d' ' -f1-3 /proc/loadavg)"
run "store benchmarks, all cores" "$results/store.txt" "$build_dir/bench/paylune_bench_store" "${common[@]}"
if [ "${SKIP_PINNED:-0}" != 1 ]; then
    if command -v taskset >/dev/null 2>&1; then
        run "store benchmarks pinned to 2 cores (taskset -c 0,1)" "$results/store-2cores.txt" \
            taskset -c 0,1 "$build_dir/bench/paylune_bench_store" "${common[@]}"
    else
        echo "bench: taskset not found; the 2-core run is skipped"
    fi
fi
run "payment history and trend reads" "$results/insights.txt" "$build_dir/bench/paylune_bench_insights" "${common[@]}"
run "report benchmarks" "$results/reports.txt" "$build_dir/bench/paylune_bench_reports" "${common[@]}"
run "screen loads (offscreen: store calls, table fill, one paint)" "$results/screens.txt" \
    "$build_dir/bench/paylune_bench_screens" "${common[@]}" --paylune_skip_check

run "actions on the main window, offscreen (call to the end of a synchronous repaint)" "$results/app.txt" \
    "$build_dir/bench/paylune_bench_app" "${common[@]}" --paylune_skip_check
if command -v Xvfb >/dev/null 2>&1; then
    display=$((90 + RANDOM % 9))
    paylune_start_xvfb "$display" "$results/xvfb.log"
    DISPLAY=:$display QT_QPA_PLATFORM=xcb run "actions on the main window, on Xvfb" "$results/app-xvfb.txt" \
        "$build_dir/bench/paylune_bench_app" "${common[@]}" --paylune_skip_check
    paylune_stop_xvfb
else
    echo "bench: Xvfb not found; the main-window actions are measured offscreen only"
fi

if [ "${SKIP_STARTUP:-0}" != 1 ]; then
    echo
    echo "==== start-up ===="
    BUILD_DIR=$build_dir scripts/startup_bench.sh | tee "$results/startup.txt"
fi
echo
echo "Results kept in $results/"
