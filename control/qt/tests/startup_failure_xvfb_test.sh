#!/usr/bin/env bash
# The kit's programs under Xvfb with a window manager, started where their
# start-up fails: each shows its boxes, which wait for the user, and after
# OK (and, where the program leaves its window open, closing it) ends with
# status 1. Started where nothing fails, each ends with status 0 when its
# window is closed.
#   control/qt/tests/startup_failure_xvfb_test.sh [build directory]
# The failing starts: Pelvoran on a stand that does not answer and on a
# configuration without components, Sundrell
# (/AUTO) and Sarvik on a port that cannot be opened, Calvestr without its
# physical configuration file, fenwoldui without the save-and-restore
# module registered. Pelvoran says each failure in one box, in front of its
# start-up window and titled (also a damaged user settings file, after which
# it starts). Screenshots: <build>/screenshots/<Program>.StartupFailure.png
set -euo pipefail
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${1:-}"

# The windows shown now that are not the window manager's nor named here.
others() {
  local title skip keep
  while IFS= read -r title; do
    keep=1
    for skip in Openbox "$@"; do [[ $title == "$skip"* ]] && keep=0; done
    if ((keep)); then echo "$title"; fi
  done < <(xs_windows)
  return 0
}

# fails <name> <first box> <main window or -> <closes|stays> <program> [arguments]
# The program's first box is up, in front of every other window, and
# waits; every box is answered with Return (their titles in $boxes); the
# main window then closes by itself or, when it stays, is closed by the
# user; the status is 1.
fails() {
  local name=$1 box=$2 main=$3 after=$4 program=$5
  shift 5
  xs_failure_shot="$name.StartupFailure.Failed"
  local started=$SECONDS
  xs_run "$program" "$@"
  XS_EXACT=1 xs_front "$box" 60000
  XS_EXACT=1 xs_window "$box" 60000
  xs_screen "$name.StartupFailure.png"
  sleep 2
  xs_alive "$xs_pid" || xs_fail "$name ended without waiting for its box"
  [[ $(xs_count "$box") == 1 ]] || xs_fail "$name: the box \"$box\" did not stay"
  local answered=() next i keep=()
  [[ $main == - ]] || keep=("$main")
  for i in $(seq 10); do
    next=$(others "${keep[@]}" | head -n1)
    if [[ -z $next ]]; then
      # The next box may still be on its way while the program runs.
      sleep 0.5
      next=$(others "${keep[@]}" | head -n1)
    fi
    [[ -z $next ]] && break
    XS_EXACT=1 xs_key "$next" Return
    answered+=("$next")
    XS_EXACT=1 "$xs_tool" --gone "$next" --exact --timeout-ms 10000 >/dev/null 2>&1 || true
    xs_alive "$xs_pid" || break
  done
  if [[ $after == stays ]]; then
    xs_alive "$xs_pid" || xs_fail "$name ended by itself; its window was to stay"
    xs_close "$main"
  fi
  xs_wait_exit "$xs_pid" 20
  [[ $xs_status == 1 ]] || xs_fail "$name ended with status $xs_status after a failed start-up (boxes: ${answered[*]})"
  boxes="${answered[*]}"
  echo "$name: failed start-up, boxes: $boxes; status 1 ($((SECONDS - started)) s)"
}

# one_box <name> <box>: the failure was said in that one box.
one_box() { [[ $boxes == "$2" ]] || xs_fail "$1: one failure, one box (\"$2\"); the boxes were: $boxes"; }

# ends <name> <main window> <program> [arguments]: a good start, closed
# through the close box, ends with status 0; no box beside the window
# (what runs outside the session is none of its business).
ends() {
  local name=$1 main=$2 program=$3
  shift 3
  xs_failure_shot="$name.GoodStart.Failed"
  local started=$SECONDS
  xs_run "$program" "$@"
  xs_window "$main" 60000
  local shown
  shown=$(others "$main")
  [[ -z $shown ]] || xs_fail "$name: unexpected window(s): $shown"
  xs_close "$main"
  xs_wait_exit "$xs_pid" 20
  [[ $xs_status == 0 ]] || xs_fail "$name ended with status $xs_status after a good start"
  echo "$name: good start, closed, status 0 ($((SECONDS - started)) s)"
}


sdk='SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK'
ini="$sdk\\1.0\\Ini"

# A stand that does not answer, then a port that cannot be opened.
xs_simulated_kit
xs_hang_stand
fails Pelvoran "Connection to the stand" "Pelvoran  [" closes pelvoran
one_box Pelvoran "Connection to the stand"
xs_stop_stand
fails Pelvoran.NoStand "Connection to the stand" "Pelvoran  [" closes pelvoran
one_box Pelvoran.NoStand "Connection to the stand"
fails Sundrell "Connection to the stand" Sundrell closes sundrell /AUTO
fails Sarvik "Connection to the stand" "Stereo Microscope Control" stays sarvik

# The demo kit: the save-and-restore module not yet registered, then a
# configuration without its physical file.
xs_demo_kit
# A logical configuration cut to its comments: no component to control.
cp "$xs_kit/kyr.ini" "$xs_work/kyr.ini.whole"
grep '^;' "$xs_work/kyr.ini.whole" >"$xs_kit/kyr.ini"
fails Pelvoran.NoComponents ERROR "Pelvoran  [" closes pelvoran
one_box Pelvoran.NoComponents ERROR
cp "$xs_work/kyr.ini.whole" "$xs_kit/kyr.ini"
# A damaged user settings file: its box, with the program's title, in front
# of the start-up window; after OK the program starts with the standard
# settings.
xs_failure_shot=Pelvoran.DamagedSettings.Failed
printf 'no settings' >"$xs_work/micini.dat"
xs_run pelvoran
XS_EXACT=1 xs_front Pelvoran 60000
xs_shown "Pelvoran start-up" || xs_fail "the settings' box came after the start-up window had gone"
xs_screen Pelvoran.DamagedSettings.png
XS_EXACT=1 xs_title_fits Pelvoran
XS_EXACT=1 xs_key Pelvoran Return
xs_window "Pelvoran  [" 60000
xs_close "Pelvoran  ["
xs_wait_exit "$xs_pid" 20
[[ $xs_status == 0 ]] || xs_fail "Pelvoran ended with status $xs_status after its settings were replaced"
echo "Pelvoran: a damaged settings file said in front of the start-up window, then started"
fails Fenwoldui "Orvia Save & Restore" - closes fenwoldui
"$xs_build/bin/qzreg" set "$ini" PhyConfFile None >/dev/null
fails Calvestr Calvestr "Orvia Microscope Configuration Tool" stays calvestr
"$xs_build/bin/qzreg" set "$ini" PhyConfFile phys.ini >/dev/null
# Calvestr without its kit: no root, a root that is not there, a folder
# where the logical configuration file belongs.
"$xs_build/bin/qzreg" set "$ini" OrviaRoot None >/dev/null
fails Calvestr.NoRoot Calvestr "Orvia Microscope Configuration Tool" stays calvestr
"$xs_build/bin/qzreg" set "$ini" OrviaRoot "$xs_work/no-kit" >/dev/null
fails Calvestr.RootMissing Calvestr "Orvia Microscope Configuration Tool" stays calvestr
mkdir -p "$xs_work/folder-kit/kyr.ini"
cp "$xs_kit/phys.ini" "$xs_work/folder-kit/"
"$xs_build/bin/qzreg" set "$ini" OrviaRoot "$xs_work/folder-kit" >/dev/null
fails Calvestr.LogicalFileAFolder Calvestr "Orvia Microscope Configuration Tool" stays calvestr
"$xs_build/bin/qzreg" set "$ini" OrviaRoot "$xs_kit" >/dev/null

# Good starts.
"$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
ends Sundrell Sundrell sundrell
ends Sarvik "Stereo Microscope Control" sarvik
ends Calvestr "Orvia Microscope Configuration Tool" calvestr
ends Fenwoldui "Save & Restore" fenwoldui
# Jorvekt on a package (without one it says that none is open).
mkdir -p "$xs_work/package"
xs_hex_file "$xs_work/package/focus0.hex" "FOCUS V1.50 firmware"
xs_hex_file "$xs_work/package/focussum.hex" "focus sum"
{
  printf '<firmware version="1.4"><package version="P-9"><module name="FOCUS" id="71" version="V1.50">'
  printf '<hex-records><bank id="0" file="focus0.hex"/><checksum file="focussum.hex"/></hex-records></module>'
  printf '</package></firmware>'
} >"$xs_work/package/firmware.dld"
ends Jorvekt "firmware.dld - Orvia Firmware Update" jorvekt "$xs_work/package/firmware.dld"
# Jorvekt without a package: a box names the missing default package and
# where packages come from; after OK the window is untitled and closes with
# status 0.
xs_failure_shot=Jorvekt.NoPackage.Failed
xs_run jorvekt
XS_EXACT=1 xs_window "Orvia Firmware Update" 60000
xs_look "Orvia Firmware Update" Jorvekt.NoPackage.png
XS_EXACT=1 xs_key "Orvia Firmware Update" Return
XS_EXACT=1 xs_window "Untitled - Orvia Firmware Update" 60000
xs_close "Untitled - Orvia Firmware Update"
xs_wait_exit "$xs_pid" 20
[[ $xs_status == 0 ]] || xs_fail "Jorvekt without a package ended with status $xs_status"
echo "Jorvekt: no package, said so, closed, status 0"
