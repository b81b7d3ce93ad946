#!/usr/bin/env bash
# A real assistive-technology client: the program runs under Xvfb on a D-Bus session with the
# accessibility bus, and a pyatspi script reads every push button, field and table by the name a screen
# reader would speak. Skipped, saying why, only where the accessibility bus cannot start.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh
build_dir=${BUILD_DIR:-build}
display_number=${A11Y_DISPLAY:-63}
launcher=/usr/libexec/at-spi-bus-launcher

skip() {
    echo "45-accessibility: skipped: $1"
    exit 0
}
[ -x "$build_dir/paylune" ] || { echo "45-accessibility: $build_dir/paylune is not built" >&2; exit 1; }
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (package dbus)"
[ -x "$launcher" ] || skip "$launcher is missing (package at-spi2-core)"
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || skip "/usr/bin/python3 has no pyatspi (package python3-pyatspi)"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"

work=$(mktemp -d /tmp/paylune-a11y.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"

# Everything inside runs on its own session bus, which ends with it.
cat >"$work/inside.sh" <<INSIDE
set -euo pipefail
. scripts/lib.sh
pids=()
cleanup() { for pid in "\${pids[@]}"; do kill "\$pid" 2>/dev/null || true; done; paylune_stop_xvfb; }
trap cleanup EXIT
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=(\$!)
# The accessibility bus answers once the launcher has registered it on the session bus.
for _ in \$(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
    echo "45-accessibility: skipped: the accessibility bus did not start"; cat "$work/launcher.log"; exit 0
fi
paylune_start_xvfb "$display_number" "$work/xvfb.log"
DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
    LANG=C.UTF-8 "$build_dir/paylune" --data-dir "$work/data" >"$work/paylune.log" 2>&1 &
pids+=(\$!)
DISPLAY=":$display_number" timeout 60 /usr/bin/python3 tests/atspi_names.py 30 || {
    echo "45-accessibility: the names check failed; the program said:" >&2
    cat "$work/paylune.log" >&2
    exit 1
}
INSIDE
timeout 120 dbus-run-session -- bash "$work/inside.sh"
echo "45-accessibility: passed"
