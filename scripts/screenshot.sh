#!/usr/bin/env bash
# Takes PNG screenshots of Paylune on a demo database under Xvfb and prints their paths.
#
#   scripts/screenshot.sh [output folder]
#
# The program and the demo maker are built in BUILD_DIR (default build) first; SCREEN_DISPLAY (default 51) is the Xvfb display used;
# SCREEN_SIZE (e.g. 960x600) resizes the window first.
# The program runs from a copy in a temporary folder, so its data folder is the demo's alone.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
build_dir=${BUILD_DIR:-build}
display_number=${SCREEN_DISPLAY:-51}
out_dir=${1:-$(mktemp -d /tmp/paylune-shots.XXXXXX)}
mkdir -p "$out_dir"

# The demo maker is a developer tool: a build set up by run.sh has them switched off.
paylune_configure "$build_dir" -DPAYLUNE_BUILD_TESTS=ON >/dev/null
cmake --build "$build_dir" --target paylune make_demo_db >/dev/null

run_dir=$(mktemp -d /tmp/paylune-demo.XXXXXX)
paylune_copy_program "$build_dir" "$run_dir"
"$build_dir/tools/make_demo_db" "$run_dir/data/paylune.db" >/dev/null

app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    paylune_stop_xvfb
    rm -rf "$run_dir"
}
trap cleanup EXIT

paylune_start_xvfb "$display_number" "$run_dir/xvfb.log"
export DISPLAY=":$display_number"

# The file dialogs open in the documents folder and keep their state in the toolkit's settings: both live
# in a folder of their own, emptied for every run, so each run's save dialog shows the same.
shots_home="/tmp/paylune-shots-home.$display_number"
rm -rf "$shots_home"
mkdir -p "$shots_home/config" "$shots_home/Documents"
echo "XDG_DOCUMENTS_DIR=\"$shots_home/Documents\"" >"$shots_home/config/user-dirs.dirs"
statement="$shots_home/statement.csv"
month=$(date +%Y-%m)
printf 'Date,Description,Amount\n%s-03,Council Tax,-168.00\n%s-18,Barclaycard,-120.00\n%s-05,Home \xf0\x9f\x8f\xa0 Repairs,-64.20\n%s-28,Coffee \xe2\x98\x95 Corner,-4.20\n' \
    "$month" "$month" "$month" "$(date -d "$month-01 -1 day" +%Y-%m)" >"$statement"

LANG=C.UTF-8 XDG_CONFIG_HOME="$shots_home/config" "$run_dir/paylune" >/dev/null 2>&1 &
app_pid=$!
sleep 2.5
# SCREEN_SIZE=960x600 takes the shots at another window size (the first size is 1180x720).
if [ -n "${SCREEN_SIZE:-}" ]; then
    xdotool search --sync --pid "$app_pid" --name '^Paylune$' windowsize "${SCREEN_SIZE%x*}" "${SCREEN_SIZE#*x}"
    sleep 1
fi

shoot() {
    import -window root "$out_dir/$1.png"
    echo "$out_dir/$1.png"
}

# The sidebar buttons sit 187 wide from x 14; their centres, top to bottom (no window manager: the
# window is at 0,0).
click_nav() {
    xdotool mousemove 100 "$1" click 1
    sleep 1
}

shoot dashboard
# A real click on a row shows the selected colours next to the tagged rows.
xdotool mousemove 400 300 click 1
sleep 0.5
shoot dashboard_selected
# The dialogs, each closed again by Escape (without a window manager, focus is given by hand).
close_dialog() {
    local window
    window=$(xdotool search --name "^$1\$" | tail -1)
    xdotool windowfocus --sync "$window" key Escape
    sleep 0.5
}
xdotool mousemove 305 194 click 1
sleep 0.7
shoot entry_dialog
close_dialog "Add Entry"
xdotool mousemove 400 400 click 1
xdotool mousemove 608 194 click 1
sleep 0.7
shoot mark_paid_dialog
close_dialog "Mark as Paid"
click_nav 169
shoot payments
xdotool mousemove 310 103 click 1
sleep 0.7
shoot payment_dialog
close_dialog "Add Recurring Payment"
click_nav 217
shoot history
# A click on the first month shows its detail beside the list.
xdotool mousemove 300 188 click 1
sleep 0.5
shoot history_selected
click_nav 121
shoot dashboard_again
# Shown again, the history lists every month afresh with none selected; the detail keeps its month.
click_nav 217
shoot history_again
# The trend (Ctrl+T on the history) and a payment's history (Ctrl+H on a selected payment), by their keys.
main_window=$(xdotool search --name '^Paylune$' | head -1)
xdotool windowfocus --sync "$main_window" key ctrl+t
sleep 0.7
shoot trend_dialog
close_dialog "Trend"
click_nav 169
xdotool mousemove 400 230 click 1
sleep 0.3
xdotool windowfocus --sync "$main_window" key ctrl+h
sleep 0.7
shoot payment_history_dialog
close_dialog "History: .*"
# The dashboard's dialogs by their keys: the save dialog of a report (Ctrl+E), the month's update from
# the recurring payments (Ctrl+U) and a statement's review (Ctrl+I, its file typed into the open dialog).
click_nav 121
xdotool windowfocus --sync "$main_window" key ctrl+e
sleep 1
shoot export_dialog
close_dialog "Export Month"
xdotool windowfocus --sync "$main_window" key ctrl+e
sleep 1
shoot export_dialog_again
close_dialog "Export Month"
xdotool windowfocus --sync "$main_window" key ctrl+u
sleep 0.7
shoot month_fill_dialog
close_dialog "Update from recurring payments|Nothing to Update"
# Ctrl+I with the statement typed into the file prompt, the review shot as NAME.
shoot_statement_review() {
    xdotool windowfocus --sync "$main_window" key ctrl+i
    sleep 1
    local open_dialog
    open_dialog=$(xdotool search --name '^Import Bank Statement$' | tail -1)
    xdotool windowfocus --sync "$open_dialog" type "$statement"
    xdotool windowfocus --sync "$open_dialog" key Return
    sleep 1
    shoot "$1"
    close_dialog "Import Bank Statement"
}
shoot_statement_review statement_dialog
# Opened again, the review shows the same file drawn from the cells' pictures of the first.
shoot_statement_review statement_dialog_again
# F1's overview of the keys, and again: shown the second time from where the first was left.
for name in shortcut_overview shortcut_overview_again; do
    xdotool windowfocus --sync "$main_window" key F1
    sleep 0.7
    shoot "$name"
    close_dialog "Keyboard Shortcuts"
done
