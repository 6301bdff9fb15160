#!/usr/bin/env bash
# Installs what the build needs (setup.sh), builds the kit, points the
# registry stand-in at the bundled demo kit, in which every component runs
# without hardware, and starts the control program Pelvoran on it (it needs
# a display).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/setup.sh" build

reg="$top/build/bin/qzreg"
sdk='SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK'
version=1.0
"$reg" set "$sdk" CurrentVersion "$version"
ini="$sdk\\$version\\Ini"
"$reg" set "$ini" OrviaRoot "$top/kit"
"$reg" set "$ini" LogConfFile "kyr.ini"
"$reg" set "$ini" PhyConfFile "phys.ini"
"$reg" set "$ini" Lang "ENG"
"$reg" set "$ini" FirstSetup "FALSE"

echo "Demo kit root: $top/kit"
echo "Registry stand-in: $("$reg" file)"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "demo.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): Pelvoran not started." >&2
  echo "demo.sh: the kit is built and registered; start build/bin/Pelvoran where a display is available," >&2
  echo "demo.sh: or see its window under Xvfb with control/qt/xvfb_screenshot.sh." >&2
  exit 3
fi
echo "Starting Pelvoran (close its window to end it)"
cd "$top/build"  # Pelvoran keeps its user settings (micini.dat) in its working directory
exec "$top/build/bin/Pelvoran"
