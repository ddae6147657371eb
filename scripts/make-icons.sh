#!/usr/bin/env bash
# Draws the program's icons into Resource/icons/ with ImageMagick. Shapes are drawn at four
# times their size and scaled down, so edges come out smooth. Run it after changing a shape
# and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/../Resource/icons"

BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
PLAIN=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
BLUE='#2e88c4'
LIGHTBLUE='#45a4e3'
SLATE='#717e96'
DARK='#2c3850'

# draw <out> <w> <h> <drawing options at 4x>
draw() {
  local out=$1 w=$2 h=$3
  shift 3
  convert -size $((w * 4))x$((h * 4)) xc:none "$@" -filter Lanczos -resize "${w}x${h}!" -strip "PNG32:$out"
}

# Title bar background: dark slate with a faint highlight line at the top.
convert -size 64x50 gradient:'#3e4d6b'-"$DARK" -fill '#56668a' -draw 'line 0,0 63,0' -strip PNG32:toolbar.png

# Lens mark: a ring with a coloured pupil, the program's sign. Fills the array LENS.
lens() { # <cx> <cy> <r> at 4x
  local cx=$1 cy=$2 r=$3
  LENS=(-fill none -stroke white -strokewidth $((r / 4)) -draw "circle $cx,$cy $((cx + r)),$cy"
        -stroke none -fill "$LIGHTBLUE" -draw "circle $cx,$cy $((cx + r / 2)),$cy"
        -fill white -draw "circle $((cx - r / 6)),$((cy - r / 6)) $((cx - r / 6 + r / 7)),$((cy - r / 6))")
}

lens 64 68 48
draw logo.png 150 34 "${LENS[@]}" -font "$BOLD" -pointsize 80 -fill white -stroke none -annotate +136+104 'TELVO'
draw logo_sub.png 120 34 -font "$PLAIN" -pointsize 54 -fill '#c9d3e3' -annotate +4+86 'Device Tool'
lens 128 128 76
draw about-logo.png 64 64 -fill "$BLUE" -draw 'roundrectangle 8,8 248,248 40,40' "${LENS[@]}"

# Message icons.
draw information.png 32 32 -fill "$BLUE" -draw 'circle 64,64 64,6' \
  -fill white -draw 'circle 64,34 64,25' -draw 'roundrectangle 55,50 73,104 6,6'
draw warning.png 32 32 -fill '#f0a020' -stroke '#d48806' -strokewidth 4 \
  -draw 'path "M 64,8 L 122,116 Q 124,122 118,122 L 10,122 Q 4,122 6,116 Z"' \
  -stroke none -fill white -draw 'roundrectangle 56,42 72,90 6,6' -draw 'circle 64,104 64,96'

# Title-bar buttons, 17 x 16: white glyph; hover and pressed on a rounded plate.
glyph() { # <name>: fills the array GLYPH
  case $1 in
    close) GLYPH=(-stroke white -strokewidth 7 -draw 'line 20,18 48,46' -draw 'line 48,18 20,46') ;;
    min) GLYPH=(-stroke white -strokewidth 7 -draw 'line 18,44 50,44') ;;
    menu) GLYPH=(-stroke white -strokewidth 6 -draw 'line 18,20 50,20' -draw 'line 18,32 50,32' -draw 'line 18,44 50,44') ;;
    max) GLYPH=(-fill none -stroke white -strokewidth 6 -draw 'rectangle 18,16 50,48') ;;
    restore) GLYPH=(-fill none -stroke white -strokewidth 5 -draw 'rectangle 26,14 52,38'
                    -fill '#3e4d6b' -draw 'rectangle 16,26 42,50') ;;
    language) GLYPH=(-fill none -stroke white -strokewidth 5 -draw 'circle 34,32 34,10'
                     -draw 'ellipse 34,32 9,22 0,360' -draw 'line 12,32 56,32') ;;
    search) GLYPH=(-fill none -stroke white -strokewidth 6 -draw 'circle 30,28 30,12'
                   -strokewidth 8 -draw 'line 41,40 54,53') ;;
  esac
}
for name in close min menu max restore language search; do
  glyph $name
  hover=$LIGHTBLUE
  pressed=$BLUE
  if [ $name = close ]; then
    hover='#e04848'
    pressed='#b83030'
  fi
  draw ${name}-normal.png 17 16 "${GLYPH[@]}"
  draw ${name}-hover.png 17 16 -stroke none -fill "$hover" -draw 'roundrectangle 0,0 67,63 10,10' "${GLYPH[@]}"
  draw ${name}-pressed.png 17 16 -stroke none -fill "$pressed" -draw 'roundrectangle 0,0 67,63 10,10' "${GLYPH[@]}"
done

# Page tabs of the tool bar (stretched as border images).
draw page-tab-normal.png 40 40 -fill '#dde3ea' -stroke '#b5c4d3' -strokewidth 4 -draw 'roundrectangle 2,2 157,190 14,14'
draw page-tab-hover.png 40 40 -fill '#eef3f8' -stroke "$LIGHTBLUE" -strokewidth 4 -draw 'roundrectangle 2,2 157,190 14,14'
draw page-tab-pressed.png 40 40 -fill white -stroke "$BLUE" -strokewidth 4 -draw 'roundrectangle 2,2 157,190 14,14' \
  -stroke none -fill "$BLUE" -draw 'rectangle 0,144 159,159'
draw page-tab-disable.png 40 40 -fill '#e6e6e6' -stroke '#cfcfcf' -strokewidth 4 -draw 'roundrectangle 2,2 157,190 14,14'

# Drop-down arrow of combo boxes and date-time edits.
draw down.png 10 6 -fill "$SLATE" -draw 'polygon 0,0 40,0 20,24'
