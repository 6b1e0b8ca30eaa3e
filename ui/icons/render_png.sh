#!/bin/sh
# Renders wavelet-demo.svg to the PNG sizes that the desktop's icon theme and the
# window icon use. The PNGs are kept in the tree, so a build needs no SVG renderer;
# run this again after changing the SVG. Needs rsvg-convert (Debian: librsvg2-bin).
set -eu
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "wavelet-demo-$size.png" wavelet-demo.svg
done
