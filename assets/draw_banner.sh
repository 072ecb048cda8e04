#!/usr/bin/env bash
# Draws the window banner: TALVANE in glowing blue outline lettering over a dark starfield, with
# small ships trailing white engine streaks towards the upper right. Needs ImageMagick.
# Writes a baseline 24-bit JPEG at 96 dpi; the stars come from a fixed seed, so a rerun gives the
# same picture.
set -euo pipefail
cd "$(dirname "$0")"

out=banner.jpg
font=DejaVu-Sans-Bold
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Starfield: sparse noise pushed to a few bright points over deep blue-black.
convert -size 550x90 -seed 7 xc:black +noise Random -channel G -separate +channel \
    -threshold 99.2% -morphology Dilate Disk:0.5 -blur 0x0.4 "$tmp/stars.png"
convert -size 550x90 gradient:'#070b1e'-'#01020a' "$tmp/stars.png" -compose Screen -composite \
    "$tmp/sky.png"

# Ships: a white streak fading towards the lower left, a small hull at its head.
ships=()
for ship in "300,70,360,40" "390,80,440,52" "440,50,500,22" "480,84,520,62" "350,40,395,18"; do
    IFS=, read -r x1 y1 x2 y2 <<<"$ship"
    ships+=(-stroke '#ffffff80' -strokewidth 3 -draw "line $x1,$y1 $x2,$y2")
    ships+=(-stroke white -strokewidth 1 -draw "line $x1,$y1 $x2,$y2")
    ships+=(-stroke '#9fb4c8' -fill '#c8d6e4' -strokewidth 1)
    ships+=(-draw "polygon $((x2 - 4)),$((y2 + 1)) $((x2 + 6)),$((y2 - 4)) $((x2 + 1)),$((y2 + 4))")
done
convert "$tmp/sky.png" "${ships[@]}" "$tmp/ships.png"

# Lettering: a blurred blue glow under a thin bright outline.
text=(-font "$font" -pointsize 46 -gravity West)
convert -size 550x90 xc:none "${text[@]}" -fill none -stroke '#2a7fff' -strokewidth 6 \
    -annotate +18+0 TALVANE -blur 0x4 "$tmp/glow.png"
convert -size 550x90 xc:none "${text[@]}" -fill '#06122e' -stroke '#8fd0ff' -strokewidth 1.6 \
    -annotate +18+0 TALVANE "$tmp/letters.png"

convert "$tmp/ships.png" "$tmp/glow.png" -composite "$tmp/glow.png" -composite \
    "$tmp/letters.png" -composite -strip -type TrueColor -interlace none -quality 92 \
    -units PixelsPerInch -density 96 "$out"
identify -format '%f: %wx%h %[colorspace] %[jpeg:sampling-factor] %x x %y %U, %[interlace]\n' "$out"
