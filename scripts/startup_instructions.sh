#!/usr/bin/env bash
# Start-up in instructions, which the neighbours' load does not move: the real program run under
# callgrind on the offscreen platform, counted from the first instruction (the dynamic loader
# included) to the entry of the event loop (the window built and shown; its first paint is not
# counted), with a fresh `data` folder and with the 50-year database (today's backup already taken).
# Prints the count of each run and the median per build.
#
#   scripts/startup_instructions.sh [BUILD_DIR...]     (default build-bench; RUNS=3)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
runs=${RUNS:-3}
builds=("${@:-build-bench}")
command -v valgrind >/dev/null || { echo "startup_instructions: valgrind is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/paylune-instructions.XXXXXX)
trap 'rm -rf "$work"' EXIT
generator=""
for build in "${builds[@]}"; do
    [ -x "$build/paylune" ] || { echo "startup_instructions: no program in $build" >&2; exit 1; }
    [ -z "$generator" ] && [ -x "$build/bench/paylune_generate_db" ] && generator=$build/bench/paylune_generate_db
done
[ -n "$generator" ] || { echo "startup_instructions: no paylune_generate_db in the builds given" >&2; exit 1; }
"$generator" --out "$work/paylune-50y.db" >/dev/null

count() { # build fresh|50y
    local build=$1 kind=$2 folder
    folder=$(mktemp -d "$work/run.XXXXXX")
    mkdir -p "$folder/data"
    cp "$build/paylune" "$folder/"
    [ -f "$build/paylune-xlsx.so" ] && cp "$build/paylune-xlsx.so" "$folder/"
    [ -f "$build/paylune-ofx.so" ] && cp "$build/paylune-ofx.so" "$folder/"
    [ -f assets/logo_text_round.png ] && cp assets/logo_text_round.png "$folder/"
    if [ "$kind" = 50y ]; then
        cp "$work/paylune-50y.db" "$folder/data/paylune.db"
        mkdir "$folder/data/backups"
        cp "$work/paylune-50y.db" "$folder/data/backups/paylune-$(date +%F).db"
    fi
    # The program is stopped once the part up to the event loop is written.
    (cd "$folder" && QT_QPA_PLATFORM=offscreen HOME="$folder" exec valgrind --tool=callgrind \
        --callgrind-out-file="$folder/cg.%p" --dump-before='QCoreApplication::exec*' ./paylune \
        >/dev/null 2>"$folder/valgrind.log") &
    local pid=$! part="" _
    for _ in $(seq 600); do
        part=$(ls "$folder"/cg.*.1 2>/dev/null | head -1)
        [ -n "$part" ] && grep -q '^totals:' "$part" && break
        part=""
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ -z "$part" ]; then
        echo NA
    else
        sed -n 's/^summary: //p' "$part"
    fi
    rm -rf "$folder"
}

echo "startup_instructions: $runs runs of each, instructions to the event loop (callgrind, offscreen)"
for run in $(seq "$runs"); do
    for build in "${builds[@]}"; do
        for kind in fresh 50y; do
            echo "$build $kind $(count "$build" "$kind")" | tee -a "$work/results.txt"
        done
    done
done
python3 - "$work/results.txt" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    build, kind, figure = line.split()
    if figure != "NA":
        runs.setdefault((build, kind), []).append(int(figure))
print("\n%-40s %8s %16s" % ("build", "start", "median Ir"))
for (build, kind), figures in runs.items():
    print("%-40s %8s %16s" % (build, kind, format(int(statistics.median(figures)), ",")))
PY
