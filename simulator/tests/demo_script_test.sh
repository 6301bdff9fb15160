#!/usr/bin/env bash
# ./demo.sh in each of its forms runs on a copy of the demo kit in the build
# directory, never on kit/: the copy keeps the programs' changes until kit/
# is newer, then it is made again. Runs the script in a scratch tree (the
# script, the demo kit, the kit generator and a set-up that builds nothing,
# the build's programs) without a display, with a registry of its own.
#   demo_script_test.sh <source dir> <build dir>
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  # Only a simulator of this run: an id of one that has ended may be another's now.
  for pid in "${pids[@]}"; do
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "qzstandsim.*$tree/" && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  rm -f /dev/shm/qzdemotest$$-*
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tree="$work/tree"
mkdir -p "$tree/simulator" "$tree/build"
cp "$src/demo.sh" "$tree/"
cp -r "$src/kit" "$tree/kit"
cp "$src/simulator/simulated_kit.sh" "$tree/simulator/"
cp -r "$src/simulator/profiles" "$tree/simulator/"
printf '#!/bin/sh\nexit 0\n' >"$tree/setup.sh"
chmod +x "$tree/setup.sh"
ln -s "$build/bin" "$tree/build/bin"
export QZ_REGISTRY="$work/registry.ini" QZ_SHM_PREFIX="/qzdemotest$$-" QZ_LOCK_DIR="$work/locks"
export QZ_SIM_PROFILES="$tree/simulator/profiles"
mkdir "$work/locks"
unset DISPLAY WAYLAND_DISPLAY

before=$(cd "$tree/kit" && find . -type f -exec sha1sum {} + | sort)
sdk='SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK\1.0\Ini'
root() { "$build/bin/qzreg" get "$sdk" OrviaRoot; }
# Runs demo.sh; it stops for want of a display (status 3) after registering.
demo() {
  local status=0
  "$tree/demo.sh" "$@" >"$work/demo.out" 2>&1 || status=$?
  [[ $status == 3 ]] || { cat "$work/demo.out" >&2; fail "demo.sh $* ended with $status"; }
}

# The plain demo: a copy in build/kit-demo.
demo
[[ $(root) == "$tree/build/kit-demo" ]] || fail "registered root $(root)"
[[ -f $tree/build/kit-demo/kyr.ini && -f $tree/build/kit-demo/mic/tube_kev2.dat ]] || fail "no copy"
# The copy says what it is, with no link into the source tree, and has the help.
grep -q '^# A copy of the demo kit' "$tree/build/kit-demo/README.md" || fail "the copy's README is kit/'s"
grep -q '](\.\./' "$tree/build/kit-demo/README.md" && fail "the copy's README links outside the kit"
[[ -f $tree/build/kit-demo/mic/MicEng.html ]] || fail "no help in the copy"
# A program's change stays in the copy while kit/ is not newer.
echo "; changed by a program" >>"$tree/build/kit-demo/mic/tube_kev2.dat"
demo sundrell /auto
[[ $(root) == "$tree/build/kit-demo" ]] || fail "sundrell: registered root $(root)"
grep -q 'changed by a program' "$tree/build/kit-demo/mic/tube_kev2.dat" || fail "the copy was made again"
# A newer demo kit makes the copy again.
touch -d '+5 seconds' "$tree/kit/mic/lens_kev2.dat"
demo
grep -q 'changed by a program' "$tree/build/kit-demo/mic/tube_kev2.dat" && fail "the copy was kept after kit/ changed"
touch -d '-1 minute' "$tree/kit/mic/lens_kev2.dat"

# A simulated stand: its kit in build/kit-sim-<stand>, the stand left running.
demo --simulated qzpe
pids+=("$(cat "$tree/build/kit-sim-qzpe/simulator.pid")")
[[ $(root) == "$tree/build/kit-sim-qzpe" ]] || fail "--simulated qzpe: registered root $(root)"
grep -q '^Stand=PE COM1' "$tree/build/kit-sim-qzpe/kyr.ini" || fail "not the qzpe kit"
kill -0 "${pids[-1]}" || fail "the simulated stand is not running"
echo "; changed by a program" >>"$tree/build/kit-sim-qzpe/kyr.ini"
demo --simulated qzpe
pids+=("$(cat "$tree/build/kit-sim-qzpe/simulator.pid")")
grep -q 'changed by a program' "$tree/build/kit-sim-qzpe/kyr.ini" || fail "the simulated kit was made again"
kill -0 "${pids[-2]}" 2>/dev/null && fail "the earlier simulated stand still runs"
demo --simulated
pids+=("$(cat "$tree/build/kit-sim-qzkev2/simulator.pid")")
[[ $(root) == "$tree/build/kit-sim-qzkev2" ]] || fail "--simulated: registered root $(root)"

# The firmware updater on the demonstration package, on a simulated stand.
demo --simulated qzkev2 jorvekt
pids+=("$(cat "$tree/build/kit-sim-qzkev2/simulator.pid")")
grep -q -F 'start build/bin/jorvekt build/bin/firmware-demo/firmware.dld' "$work/demo.out" ||
  fail "--simulated qzkev2 jorvekt does not say how to start the updater: $(cat "$work/demo.out")"
[[ -f $tree/build/bin/firmware-demo/firmware.dld ]] || fail "the build has no demonstration package"

after=$(cd "$tree/kit" && find . -type f -exec sha1sum {} + | sort)
[[ $before == "$after" ]] || fail "kit/ changed: $(diff <(echo "$before") <(echo "$after"))"
echo "demo.sh runs on copies of the demo kit"
