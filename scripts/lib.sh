# Steps the scripts share; sourced (". scripts/lib.sh") from the repository's root.

# paylune_configure BUILD_DIR [CMAKE ARGUMENT...]
# Configures BUILD_DIR when it has no CMake cache yet, with Ninja when it is installed; a build folder
# configured before gets the arguments given (if any) applied again.
paylune_configure() {
    local build_dir=$1
    shift
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        local generator=()
        command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
        cmake -S . -B "$build_dir" "${generator[@]}" "$@"
    elif [ "$#" -gt 0 ]; then
        cmake -S . -B "$build_dir" "$@"
    fi
}

# paylune_start_xvfb DISPLAY_NUMBER LOG_FILE
# Starts Xvfb on :DISPLAY_NUMBER (1280x800, no TCP) and waits until it answers, at most 5 seconds.
# Sets XVFB_PID; stop it with paylune_stop_xvfb. Fails, printing Xvfb's log, when it never answers.
XVFB_PID=""
paylune_start_xvfb() {
    local display=$1 log=$2
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$log" 2>&1 &
    XVFB_PID=$!
    local _
    for _ in $(seq 100); do
        DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "Xvfb did not start on :$display" >&2
    cat "$log" >&2
    return 1
}

paylune_stop_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    fi
    return 0
}

# paylune_copy_program BUILD_DIR FOLDER
# Copies the built program with its workbook and OFX modules and logo into FOLDER and gives it an empty
# data folder, as a fresh copy of the program would be.
paylune_copy_program() {
    local build_dir=$1 folder=$2
    mkdir -p "$folder/data"
    cp "$build_dir/paylune" "$build_dir/paylune-xlsx.so" "$folder/"
    # A build from before the OFX module (e.g. a BASE_BUILD_DIR for startup_bench.sh) has none.
    if [ -f "$build_dir/paylune-ofx.so" ]; then cp "$build_dir/paylune-ofx.so" "$folder/"; fi
    if [ -f assets/logo_text_round.png ]; then cp assets/logo_text_round.png "$folder/"; fi
}
