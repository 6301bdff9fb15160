#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, with Qt on the X11
# platform; the X server picks a free display itself, so runs side by side
# never race for one. Exits with the command's status.
#   under_xvfb.sh <command> [arguments...]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "under_xvfb: Xvfb is not installed" >&2; exit 2; }
work=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 2; }
  sleep 0.05
done
[[ -s $work/display ]] || { echo "under_xvfb: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit "$status"
