#!/usr/bin/env bash
# Starts build/bin/Pelvoran on a copy of the demo kit under a virtual X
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
for tool in "$build/bin/Pelvoran" "$build/bin/qz_x11_window" "$build/bin/qzreg"; do
  [[ -x $tool ]] || { echo "xvfb_screenshot: $tool is not built" >&2; exit 2; }
done
command -v xvfb-run >/dev/null || { echo "xvfb_screenshot: xvfb-run is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

cd "$work"  # the program keeps micini.dat in its working directory
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export PELVORAN="$build/bin/Pelvoran" TOOL="$build/bin/qz_x11_window" OUT="$out"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$PELVORAN" & pid=$!
  if ! "$TOOL" "Pelvoran  [" "$OUT" --close --timeout-ms 30000; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
    exit 1
  fi
  wait "$pid"'
echo "Pelvoran under Xvfb: $out"
