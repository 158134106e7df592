#!/usr/bin/env bash
# Redraws the application icons from the logo: seven rounded rectangles on a 300 x 300 canvas.
# Needs ImageMagick and icnsutils. 32x32.rgba is the raw pixels compiled in as the window icon.
set -euo pipefail
cd "$(dirname "$0")"
logo=$(mktemp --suffix=.png)
trap 'rm -f "$logo" /tmp/brindle-icon-*.png' EXIT
convert -size 300x300 xc:none \
  -fill '#4F46E5' -draw 'roundrectangle 20,30 280,90 12,12' -draw 'roundrectangle 20,95 145,125 12,12' \
  -draw 'roundrectangle 20,130 280,190 12,12' -draw 'roundrectangle 20,195 145,225 12,12' \
  -draw 'roundrectangle 20,230 280,290 12,12' \
  -fill '#E11D48' -draw 'roundrectangle 155,95 280,125 12,12' -draw 'roundrectangle 155,195 280,225 12,12' \
  -strip "PNG32:$logo"
for size in 32 128 256; do
  convert "$logo" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:/tmp/brindle-icon-$size.png"
done
cp /tmp/brindle-icon-32.png 32x32.png
cp /tmp/brindle-icon-128.png 128x128.png
cp /tmp/brindle-icon-256.png 128x128@2x.png
convert 32x32.png -depth 8 rgba:32x32.rgba
png2icns icon.icns 128x128@2x.png 128x128.png 32x32.png >/dev/null
