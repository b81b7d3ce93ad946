#!/usr/bin/env bash
# Sets up, builds and starts Paylune: only what the program needs is installed and built (no tests,
# benchmarks or tools), so the first window comes quickly. scripts/test.sh builds the rest.
#
# The program keeps its data in a "data" folder beside itself, so it is started from an installed
# copy in PAYLUNE_HOME (default ~/.local/share/paylune), never from the build tree: rebuilding or
# deleting build/ cannot touch the household's records.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
scripts/build.sh -DPAYLUNE_BUILD_TESTS=OFF
home=${PAYLUNE_HOME:-$HOME/.local/share/paylune}
mkdir -p "$home"
install -m 755 build/paylune "$home/paylune.new"
mv -f "$home/paylune.new" "$home/paylune"
install -m 644 build/paylune-xlsx.so "$home/paylune-xlsx.so.new"
mv -f "$home/paylune-xlsx.so.new" "$home/paylune-xlsx.so"
install -m 644 build/paylune-ofx.so "$home/paylune-ofx.so.new"
mv -f "$home/paylune-ofx.so.new" "$home/paylune-ofx.so"
[ -f assets/logo_text_round.png ] && install -m 644 assets/logo_text_round.png "$home/"
echo "Starting $home/paylune (data in $home/data)"
exec "$home/paylune"
