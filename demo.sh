#!/usr/bin/env bash
# Installs what the build needs (setup.sh), builds the kit, points the
# registry stand-in at the bundled demo kit, in which every component runs
# without hardware, and starts the control program Pelvoran on it (it needs
# a display).
#   ./demo.sh               the demo kit
#   ./demo.sh --simulated   the same kit with the stand and its components in
#                           hardware mode on a simulated current stand
#                           (simulator/simulated_kit.sh)
#   ./demo.sh sundrell [/auto]  the demo kit with the setup wizard Sundrell
#                           instead of Pelvoran
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
simulated=0
wizard=0
case ${1:-} in
  --simulated) simulated=1 ;;
  sundrell) wizard=1; shift ;;
  "") ;;
  *) echo "usage: ./demo.sh [--simulated | sundrell [/auto]]" >&2; exit 2 ;;
esac
"$top/setup.sh" build

root="$top/kit"
if ((simulated)); then
  root="$top/build/kit-sim"
  "$top/simulator/simulated_kit.sh" "$top/build" "$root"
  # shellcheck source=/dev/null
  source "$root/simulator.env"
fi

reg="$top/build/bin/qzreg"
sdk='SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK'
version=1.0
"$reg" set "$sdk" CurrentVersion "$version"
ini="$sdk\\$version\\Ini"
"$reg" set "$ini" OrviaRoot "$root"
"$reg" set "$ini" LogConfFile "kyr.ini"
"$reg" set "$ini" PhyConfFile "phys.ini"
"$reg" set "$ini" Lang "ENG"
"$reg" set "$ini" FirstSetup "FALSE"
# The save-and-restore module's classes, for fenwoldui and the firmware updater.
"$top/build/bin/qzregsvr" "$top/build/bin/Fenwold.so" >/dev/null

echo "Kit root: $root"
echo "Registry stand-in: $("$reg" file)"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "demo.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): Pelvoran not started." >&2
  echo "demo.sh: the kit is built and registered; start build/bin/pelvoran where a display is available," >&2
  echo "demo.sh: or see its window under Xvfb with control/qt/xvfb_screenshot.sh." >&2
  if ((simulated)); then
    echo "demo.sh: the simulated stand keeps running: 'source $root/simulator.env' in the shell that runs the kit;" >&2
    echo "demo.sh: stop it with: kill \$(cat $root/simulator.pid)" >&2
  fi
  exit 3
fi
if ((wizard)); then
  echo "Starting Sundrell (Start, then Next through the pages; it ends after the run)"
  exec "$top/build/bin/sundrell" "$@"
fi
echo "Starting Pelvoran (close its window to end it)"
cd "$top/build"  # Pelvoran keeps its user settings (micini.dat) in its working directory
if ((simulated)); then
  status=0
  "$top/build/bin/pelvoran" || status=$?
  kill "$(cat "$root/simulator.pid")" 2>/dev/null || true
  exit "$status"
fi
exec "$top/build/bin/pelvoran"
