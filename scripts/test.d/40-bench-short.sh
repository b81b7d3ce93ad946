#!/usr/bin/env bash
# The benchmarks in their short form: a small generated store and a tiny minimum time, so that a
# crash or a failing store call shows up in CI. Nothing here judges a timing.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${BUILD_DIR:-build}
store_bench=$build_dir/bench/paylune_bench_store
reports_bench=$build_dir/bench/paylune_bench_reports
if [ ! -x "$store_bench" ] || [ ! -x "$reports_bench" ]; then
    echo "40-bench-short: benchmarks not built in $build_dir (is libbenchmark-dev installed?); skipped"
    exit 0
fi
work=$(mktemp -d /tmp/paylune-bench-short.XXXXXX)
trap 'rm -rf "$work"' EXIT
short=(--paylune_workdir="$work" --paylune_months=24 --paylune_history_sizes=6,12,24
       --benchmark_min_time=0.0001 --benchmark_color=false)
echo "40-bench-short: store benchmarks"
"$store_bench" "${short[@]}" >"$work/store.out" 2>&1 || { cat "$work/store.out"; exit 1; }
echo "40-bench-short: report benchmarks"
"$reports_bench" "${short[@]}" >"$work/reports.out" 2>&1 || { cat "$work/reports.out"; exit 1; }
screens_bench=$build_dir/bench/paylune_bench_screens
: >"$work/screens.out"
insights_bench=$build_dir/bench/paylune_bench_insights
: >"$work/insights.out"
if [ -x "$insights_bench" ]; then
    echo "40-bench-short: payment history and trend benchmarks"
    "$insights_bench" "${short[@]}" >"$work/insights.out" 2>&1 || { cat "$work/insights.out"; exit 1; }
fi
if [ -x "$screens_bench" ]; then
    echo "40-bench-short: screen benchmarks"
    QT_QPA_PLATFORM=offscreen "$screens_bench" "${short[@]}" --paylune_skip_check >"$work/screens.out" 2>&1 ||
        { cat "$work/screens.out"; exit 1; }
fi
statement_bench=$build_dir/bench/paylune_bench_statement
: >"$work/statement.out"
if [ -x "$statement_bench" ]; then
    echo "40-bench-short: statement import benchmarks"
    "$statement_bench" --benchmark_min_time=0.0001 --benchmark_color=false >"$work/statement.out" 2>&1 ||
        { cat "$work/statement.out"; exit 1; }
fi
app_bench=$build_dir/bench/paylune_bench_app
: >"$work/app.out"
if [ -x "$app_bench" ]; then
    echo "40-bench-short: main-window actions"
    QT_QPA_PLATFORM=offscreen "$app_bench" "${short[@]}" --paylune_skip_check >"$work/app.out" 2>&1 ||
        { cat "$work/app.out"; exit 1; }
fi
# A benchmark that met an error is reported, not crashed: treat it as a failure here.
if grep -h "ERROR OCCURRED\|DIFFERENT" "$work/store.out" "$work/reports.out" "$work/screens.out" "$work/app.out" \
    "$work/statement.out" "$work/insights.out"; then
    echo "40-bench-short: a benchmark failed" >&2
    exit 1
fi
echo "40-bench-short: passed"
