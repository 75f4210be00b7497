#!/usr/bin/env bash
# Takes a screenshot of the X display $DISPLAY (for example the Xvfb of a test run).
#   scripts/screenshot.sh out.png
# ImageMagick's import reads the composed screen. xwd -root (the fallback) draws a Wine window
# that lies over another Wine window (a message box, a pop-up menu, a tip, a dialog) as a black
# box, however long it has been open and whatever program shows it: Wine gives its X windows a
# colormap of their own, and xwd's piecing together of such windows leaves the upper one out.
# The screen itself holds the painted window (Xvfb -fbdir, import and `xwd -id` all show it), so
# xwd is used only without import.
set -eu
out="${1:?usage: $0 out.png}"
[ -n "${DISPLAY:-}" ] || { echo "screenshot: no DISPLAY" >&2; exit 1; }
[ -x /usr/bin/convert ] || { echo "screenshot: /usr/bin/convert missing (apt-get install imagemagick)" >&2; exit 1; }
if [ -x /usr/bin/import ]; then
  /usr/bin/import -display "$DISPLAY" -window root "png:$out"
else
  command -v xwd >/dev/null || { echo "screenshot: xwd missing (apt-get install x11-apps)" >&2; exit 1; }
  xwd -root -silent -display "$DISPLAY" | /usr/bin/convert xwd:- "png:$out"
fi
