#!/usr/bin/env bash
# Start-up measure: the real program under Xvfb, first with a fresh `data` folder, then with the
# 50-year database (the day's first start, taking today's backup) and with it and today's backup
# already taken (every later start), interleaved run by run with the bare Qt6 floor window, timed by the shared
# startup.sh (time until the first top-level window is mapped, resident memory after settling).
# Prints every run, the medians and the ratios to the floor measured in this same session.
#
#   scripts/startup_bench.sh            (RUNS=10 by default)
#
# Knobs: RUNS, BUILD_DIR (default build-bench, built Release when the program is missing),
# BASE_BUILD_DIR (another build, e.g. of main, measured in the same runs under the names base-*),
# STARTUP_DISPLAY (default 58), STARTUP_BENCH_DIR (default ../shared/startup-bench beside the
# repository), FLOOR_BUILD (default /tmp/paylune-qtfloor), BENCH_SETTLE and the other knobs of
# startup.sh, STARTUP_LOGDIR (keeps each run's logs there).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
repo=$(pwd)
build_dir=${BUILD_DIR:-build-bench}
base_dir=${BASE_BUILD_DIR:-}
runs=${RUNS:-10}
display=${STARTUP_DISPLAY:-58}
bench_dir=${STARTUP_BENCH_DIR:-$repo/../shared/startup-bench}
floor_build=${FLOOR_BUILD:-/tmp/paylune-qtfloor}
target_ratio=1.3
memory_target_ratio=1.2

if [ ! -x "$bench_dir/startup.sh" ]; then
    echo "startup_bench: no startup.sh in $bench_dir (set STARTUP_BENCH_DIR)" >&2
    exit 1
fi

if [ ! -x "$build_dir/paylune" ] || [ ! -x "$build_dir/bench/paylune_generate_db" ]; then
    paylune_configure "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build_dir" --target paylune paylune_generate_db
fi
if [ -n "$base_dir" ] && [ ! -x "$base_dir/paylune" ]; then
    echo "startup_bench: no program in BASE_BUILD_DIR $base_dir" >&2
    exit 1
fi
if [ ! -x "$floor_build/qtbase" ]; then
    cmake -S "$bench_dir/floor" -B "$floor_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$floor_build"
fi

work=$(mktemp -d /tmp/paylune-startup.XXXXXX)
cleanup() {
    paylune_stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

"$build_dir/bench/paylune_generate_db" --out "$work/paylune-50y.db"

paylune_start_xvfb "$display" "$work/xvfb.log"

# A fresh folder per run, as a first start from a new copy: the program, its logo and `data`.
# With the database, the day's first start takes today's backup; "again" puts that backup in place
# first, as every later start of the day finds it.
program_copy() { # no | yes | again [BUILD]
    local folder
    folder=$(mktemp -d "$work/run.XXXXXX")
    paylune_copy_program "${2:-$build_dir}" "$folder"
    [ "$1" != no ] && cp "$work/paylune-50y.db" "$folder/data/paylune.db"
    if [ "$1" = again ]; then
        mkdir "$folder/data/backups"
        cp "$work/paylune-50y.db" "$folder/data/backups/paylune-$(date +%F).db"
    fi
    echo "$folder"
}

measure() { # name command...
    local name=$1
    shift
    local extra=()
    if [ -n "${STARTUP_LOGDIR:-}" ]; then
        mkdir -p "$STARTUP_LOGDIR"
        extra=(env "BENCH_LOGDIR=$STARTUP_LOGDIR")
    fi
    "${extra[@]}" "$bench_dir/startup.sh" "$display" "$name" "$@" | tail -n 1 | tee -a "$work/results.txt"
}

measure_build() { # NAME_PREFIX BUILD
    local folder
    folder=$(program_copy no "$2")
    measure "$1paylune-fresh" "$folder/paylune"
    rm -rf "$folder"
    folder=$(program_copy yes "$2")
    measure "$1paylune-50y" "$folder/paylune"
    rm -rf "$folder"
    folder=$(program_copy again "$2")
    measure "$1paylune-50y-again" "$folder/paylune"
    rm -rf "$folder"
}

echo "startup_bench: $runs runs each of floor, paylune-fresh, paylune-50y, paylune-50y-again${base_dir:+ (and base-* of $base_dir)} (interleaved), display :$display"
for run in $(seq "$runs"); do
    measure floor "$floor_build/qtbase"
    # With a base build, which of the two goes first alternates run by run.
    if [ -n "$base_dir" ] && [ $((run % 2)) -eq 1 ]; then measure_build base- "$base_dir"; fi
    measure_build "" "$build_dir"
    if [ -n "$base_dir" ] && [ $((run % 2)) -eq 0 ]; then measure_build base- "$base_dir"; fi
done

python3 - "$work/results.txt" "$target_ratio" "$memory_target_ratio" <<'EOF'
import statistics, sys
results, target, memory_target = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
runs = {}
for line in open(results):
    parts = line.split()
    if len(parts) != 3:
        continue
    name, ms, rss = parts
    runs.setdefault(name, []).append((None if ms == "NA" else float(ms), None if rss == "NA" else float(rss)))

def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None

medians = {name: (median([m for m, _ in r]), median([k for _, k in r])) for name, r in runs.items()}
floor_ms, floor_kb = medians.get("floor", (None, None))
print("\nStart-up, medians of %s runs (window mapped; resident memory after settling):" %
      ", ".join("%d %s" % (len(r), n) for n, r in runs.items()))
print("%-18s %10s %10s %9s %9s  %s" % ("program", "window ms", "RSS MiB", "ms/floor", "RSS/floor",
                                        "within %.1fx time, %.1fx memory" % (target, memory_target)))
for name, (ms, kb) in medians.items():
    if ms is None or kb is None:
        print("%-18s %10s %10s" % (name, "NA", "NA"))
        continue
    ms_ratio = ms / floor_ms if floor_ms else float("nan")
    kb_ratio = kb / floor_kb if floor_kb else float("nan")
    missed = [w for w, r, t in (("time", ms_ratio, target), ("memory", kb_ratio, memory_target)) if r > t]
    verdict = "-" if name == "floor" else ("MISSED (%s)" % " and ".join(missed) if missed else "ok")
    print("%-18s %10.0f %10.1f %8.2fx %8.2fx  %s" % (name, ms, kb / 1024, ms_ratio, kb_ratio, verdict))
failed = sum(1 for r in runs.values() for m, _ in r if m is None)
if failed:
    print("%d runs showed no window (NA)" % failed)
EOF
