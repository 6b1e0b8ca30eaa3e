#!/bin/sh
# Renders wavelet-demo.svg again to every size that has a PNG in this folder
# (wavelet-demo-SIZE.png); the build and the install rules take the sizes from
# these files. To add a size, render it once by hand:
#   rsvg-convert --width 24 --height 24 --format png --output wavelet-demo-24.png wavelet-demo.svg
# The PNGs are kept in the tree, so a build needs no SVG renderer. Needs
# rsvg-convert (Debian: librsvg2-bin).
set -eu
cd "$(dirname "$0")"
for rendering in wavelet-demo-*.png; do
    size=${rendering#wavelet-demo-}
    size=${size%.png}
    rsvg-convert --width "$size" --height "$size" --format png --output "$rendering" wavelet-demo.svg
done
