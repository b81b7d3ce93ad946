#!/usr/bin/env bash
# Compares two folders of PNG screenshots pixel by pixel and reports every difference.
#
#   scripts/compare_screenshots.sh BEFORE_FOLDER AFTER_FOLDER
#
# Each PNG of the first folder is compared with the one of the same name in the second (ImageMagick's
# `compare -metric AE`: the count of pixels that differ). Exits 0 when every pair is identical, 1 otherwise.
set -euo pipefail
if [ $# -ne 2 ] || [ ! -d "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 BEFORE_FOLDER AFTER_FOLDER" >&2
    exit 2
fi
command -v compare >/dev/null 2>&1 || { echo "compare (ImageMagick) is not installed" >&2; exit 2; }

status=0
shopt -s nullglob
for before in "$1"/*.png; do
    name=$(basename "$before")
    after="$2/$name"
    if [ ! -f "$after" ]; then
        echo "$name: missing from $2"
        status=1
        continue
    fi
    # compare prints the count on stderr and exits 1 when the images differ, 2 when it cannot compare.
    set +e
    differing=$(compare -metric AE "$before" "$after" null: 2>&1)
    result=$?
    set -e
    if [ "$result" -eq 0 ]; then
        echo "$name: identical"
    elif [ "$result" -eq 1 ]; then
        echo "$name: $differing pixels differ"
        status=1
    else
        echo "$name: cannot compare ($differing)"
        status=1
    fi
done
for after in "$2"/*.png; do
    [ -f "$1/$(basename "$after")" ] || { echo "$(basename "$after"): missing from $1"; status=1; }
done
exit "$status"
