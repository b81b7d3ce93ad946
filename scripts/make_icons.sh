#!/usr/bin/env bash
# Renders the application icon's PNG sizes from assets/icons/paylune.svg (run once after changing the
# SVG, then commit the PNGs; the build uses the committed files). Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../assets/icons"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" paylune.svg --output "paylune-$size.png.new"
    mv -f "paylune-$size.png.new" "paylune-$size.png"
    echo "assets/icons/paylune-$size.png"
done
