#!/usr/bin/env bash
# Starts build/bin/pelvoran on a copy of the demo kit under a virtual X
# server (Xvfb), saves what its main window shows and closes it through its
# close box; fails unless the program then ends with status 0.
#   control/qt/xvfb_screenshot.sh [build directory] [png file]
# Defaults: build, <build>/screenshots/Pelvoran.Xvfb.png. The kit copy, the
# registry stand-in, the shared state and the lock files are private to the
# run; nothing of the user's own kit registration is touched.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=${2:-$build/screenshots/Pelvoran.Xvfb.png}
mkdir -p "$(dirname "$out")"
for tool in "$build/bin/pelvoran" "$build/bin/qz_x11_window" "$build/bin/qzreg"; do
  [[ -x $tool ]] || { echo "xvfb_screenshot: $tool is not built" >&2; exit 2; }
done
command -v Xvfb >/dev/null || { echo "xvfb_screenshot: Xvfb is not installed" >&2; exit 2; }

work=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$top/kit" "$work/kit"
export QZ_REGISTRY="$work/registry.ini" QZ_SHM_PREFIX="/qzxvfb$$-" QZ_LOCK_DIR="$work/locks"
sdk='SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK'
ini="$sdk\\1.0\\Ini"
"$build/bin/qzreg" set "$sdk" CurrentVersion 1.0
"$build/bin/qzreg" set "$ini" OrviaRoot "$work/kit"
"$build/bin/qzreg" set "$ini" LogConfFile kyr.ini
"$build/bin/qzreg" set "$ini" PhyConfFile phys.ini
"$build/bin/qzreg" set "$ini" Lang ENG
"$build/bin/qzreg" set "$ini" FirstSetup FALSE

# The X server picks a free display itself and tells it when it is ready, so
# runs side by side never race for one.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[[ -s $work/display ]] || { echo "xvfb_screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

cd "$work"  # the program keeps micini.dat in its working directory
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$build/bin/pelvoran" &
pid=$!
if ! "$build/bin/qz_x11_window" "Pelvoran  [" "$out" --close --timeout-ms 30000; then
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  exit 1
fi
wait "$pid"
echo "Pelvoran under Xvfb: $out"
