#!/bin/sh
# The menu icons, made from the title picture: the whole picture, so that the castle's name on its
# banner stays in, fitted into the square of each hicolor size between transparent bars, as PNG
# without time stamps so that the same picture always gives the same bytes.
# Usage: packaging/make-icons.sh TITLE.bmp OUTDIR [SIZES]   -> OUTDIR/hicolor/SIZExSIZE/apps/brask.png
#   SIZES: the sizes in pixels, "48 128 256" (the menu's) when not given.
set -eu
title="$1"
out="$2"
sizes="${3:-48 128 256}"
# ImageMagick's own convert, not any other program of that name earlier on the PATH.
convert=/usr/bin/convert
[ -x "$convert" ] || { echo "make-icons.sh: ImageMagick's $convert is missing" >&2; exit 1; }
for size in $sizes; do
  dir="$out/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  "$convert" "$title" -filter Lanczos -resize "${size}x${size}" -background none -gravity center \
    -extent "${size}x${size}" -strip -define png:exclude-chunks=date,time "PNG32:$dir/brask.png"
done
