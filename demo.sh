#!/usr/bin/env bash
# Installs what the build needs (setup.sh), builds the kit, points the
# registry stand-in at a copy of the bundled demo kit, in which every
# component runs without hardware, and starts the control program Pelvoran
# on it (it needs a display).
#   ./demo.sh               the demo kit (copy in build/kit-demo)
#   ./demo.sh --simulated [stand] [jorvekt]
#                           a kit on a simulated stand (default qzkev2, the
#                           current upright stand; build/kit-sim-<stand>,
#                           made by simulator/simulated_kit.sh, which lists
#                           the stands with --stands); with jorvekt the
#                           firmware updater on the demonstration package
#                           build/bin/firmware-demo/firmware.dld instead of
#                           Pelvoran
#   ./demo.sh sundrell [/auto]  the demo kit with the setup wizard Sundrell
#                           instead of Pelvoran
# The programs change the kit they run on (tube exits, objective data, ...):
# the copy keeps their changes until kit/ is newer, then it is made again.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
simulated=0
wizard=0
stand=qzkev2
program=pelvoran
case ${1:-} in
  --simulated)
    simulated=1
    if [[ ${2:-} == jorvekt ]]; then program=jorvekt; else stand=${2:-qzkev2}; program=${3:-pelvoran}; fi
    [[ $program == pelvoran || $program == jorvekt ]] ||
      { echo "usage: ./demo.sh --simulated [stand] [jorvekt]" >&2; exit 2; }
    ;;
  sundrell) wizard=1; shift ;;
  "") ;;
  *) echo "usage: ./demo.sh [--simulated [stand] [jorvekt] | sundrell [/auto]]" >&2; exit 2 ;;
esac
"$top/setup.sh" build

if ((simulated)); then
  root="$top/build/kit-sim-$stand"
  "$top/simulator/simulated_kit.sh" "$top/build" "$root" "$stand"
  # shellcheck source=/dev/null
  source "$root/simulator.env"
else
  root="$top/build/kit-demo"
  stamp="$root/.copied"
  if [[ ! -f $stamp || -n $(find "$top/kit" -newer "$stamp" -print -quit) ]]; then
    rm -rf "$root"
    cp -r "$top/kit" "$root"
    # The copy's own README (kit/'s belongs to the source tree and its map).
    cat >"$root/README.md" <<README
# A copy of the demo kit

Made by ./demo.sh from kit/ of the QZ microscope kit ($top): every component
in demo mode (mode 0, no server is loaded, no hardware needed). kyr.ini is the
logical configuration, phys.ini the physical one; mic/ holds the data files,
the server maps (*.api) and the programs' help (mic/MicEng.html and the pages
it links). The programs' changes stay in this copy until kit/ is newer; then
./demo.sh makes it again.
README
    touch "$stamp"
    echo "Demo kit copied to $root"
  fi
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
  echo "demo.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): $program not started." >&2
  started=$program
  [[ $program == jorvekt ]] && started="jorvekt build/bin/firmware-demo/firmware.dld"
  echo "demo.sh: the kit is built and registered; start build/bin/$started where a display is available," >&2
  echo "demo.sh: or see its window under Xvfb with control/qt/xvfb_screenshot.sh." >&2
  if ((simulated)); then
    echo "demo.sh: the simulated stand keeps running: 'source $root/simulator.env' in the shell that runs the kit;" >&2
    echo "demo.sh: stop it with: kill \$(cat $root/simulator.pid)" >&2
  fi
  exit 3
fi
if [[ $program == jorvekt ]]; then
  echo "Starting Jorvekt on the demonstration package (close its window to end it; the simulated stand stops then)"
  cd "$top/build"  # Jorvekt writes its histlog.txt into its working directory
  status=0
  "$top/build/bin/jorvekt" "$top/build/bin/firmware-demo/firmware.dld" || status=$?
  kill "$(cat "$root/simulator.pid")" 2>/dev/null || true
  exit "$status"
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
  if grep -q '=XJ-SERIES ' "$root/phys.ini"; then
    # Pelvoran handed the stereo stand over to Sarvik, which still runs on it.
    echo "demo.sh: Sarvik runs on the simulated stereo line; stop the line after it with: kill \$(cat $root/simulator.pid)"
  else
    kill "$(cat "$root/simulator.pid")" 2>/dev/null || true
  fi
  exit "$status"
fi
exec "$top/build/bin/pelvoran"
