#!/usr/bin/env bash
# One of the kit's programs run for real under Xvfb with a window manager and
# the accessibility bus, its main window read as a screen reader reads it
# (qz_atspi_tree): every control shown has a clean name, and what the
# program's controls are to say is said. The reading is kept as
# <build>/screenshots/Accessibility.<program>.txt.
#   control/qt/tests/accessibility_xvfb_test.sh <program> [build directory]
# Programs and what is read:
#   pelvoran   the demo kit: the main dialog (the component buttons by what
#              they are), the focus sheet (its position figures and its
#              slider), the nosepiece sheet (the objectives and the
#              operation mode as tabs, the arrow buttons), the lamp sheet
#              and the stage sheet (their figures).
#   sundrell   the demo kit: the main dialog.
#   calvestr   the demo kit: the main dialog (a Connect! box per component,
#              the port settings button, the kit's ports COM1 and COM2 on
#              the session's lines).
#   sarvik     the simulated stereo stand: the window (the memories).
#   fenwoldui  the simulated current stand: the main window.
#   jorvekt    the simulated current stand and a firmware package: the main
#              window.
set -euo pipefail
program=${1:?usage: accessibility_xvfb_test.sh <program> [build directory]}
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${2:-}"
xs_failure_shot="Accessibility.$program.Failed"
reading="$xs_shots/Accessibility.$program.txt"
: >"$reading"

# read_window <title>: the window read whole (no control without a clean
# name), added to the reading; the lines in $read.
read_window() {
  echo "---- $1" >>"$reading"
  read=$(xs_read "$1" --check)
  echo "$read" >>"$reading"
}

# says <line>...: each line is in the last reading (whole lines, indents
# aside).
says() {
  local line
  for line in "$@"; do
    sed 's/^ *//' <<<"$read" | grep -q -x -F -- "$line" || xs_fail "no \"$line\" read (see $reading)"
  done
}

# says_like <pattern>: a line of the last reading matches the extended
# regular expression (indents aside).
says_like() { sed 's/^ *//' <<<"$read" | grep -q -x -E -- "$1" || xs_fail "nothing like \"$1\" read (see $reading)"; }

# ends <pid>: the program ends with status 0 once its window closes.
ends() {
  xs_wait_exit "$1" 30
  [[ $xs_status == 0 ]] || xs_fail "$program ended with status $xs_status"
}

xs_atspi
case $program in
  pelvoran)
    xs_demo_kit
    xs_run pelvoran
    pid=$xs_pid main="Pelvoran  ["
    xs_window "$main"
    read_window "$main"
    says 'push button "Focus Drive"' 'push button "Nosepiece"' 'push button "Transmission light module"' \
      'push button "UJO2 PCO (Procedure Change Over) Adjustment"'
    # The component buttons: (40 + 46 column, 48 + 46 row).
    xs_click "$main" 40 48
    read_window "Focus Drive"
    says 'slider "Focus" = 999999'
    says_like 'label "Focus position" = [-0-9.]+'
    xs_close "Focus Drive"
    xs_click "$main" 132 48
    read_window "Nosepiece"
    says 'page tab list "Objectives"' 'page tab "10 x"' 'page tab list "Operation mode"' 'page tab "Immersion"' \
      'push button "Higher Magnification"' 'push button "Lower Magnification"'
    xs_close "Nosepiece"
    xs_click "$main" 86 48
    read_window "Lamp"
    says 'page tab "Transmitted Light"'
    says_like 'slider "Brightness" = [0-9]+'
    says_like 'label "[^"]+" = [-0-9.]+'
    xs_close "Lamp"
    xs_click "$main" 224 48
    read_window "Stage"
    says_like 'slider "Speed" = [0-9]+'
    says_like 'label "X position" = [-0-9]+'
    says_like 'label "Y position" = [-0-9]+'
    xs_close "Stage"
    xs_close "$main"
    ends "$pid"
    ;;
  sundrell)
    xs_demo_kit
    xs_run sundrell
    pid=$xs_pid
    XS_EXACT=1 xs_window Sundrell
    XS_EXACT=1 read_window Sundrell
    says_like 'push button "Start"'
    XS_EXACT=1 xs_close Sundrell
    ends "$pid"
    ;;
  calvestr)
    xs_demo_kit
    xs_run calvestr
    pid=$xs_pid main="Orvia Microscope Configuration Tool  ["
    xs_window "$main"
    read_window "$main"
    says 'check box "Focus, Connect!"' 'check box "Lamp, Connect!"' 'push button "Ext."' 'combo box "Stand port" = COM1'
    # The session's own lines of the kit's two ports.
    says 'combo box "Photo Module, Port" = COM2'
    [[ $(grep -c 'check box ".*, Connect!"' <<<"$read") -ge 12 ]] || xs_fail "not a Connect! box per component read"
    xs_key "$main" Escape
    ends "$pid"
    ;;
  sarvik)
    xs_simulated_kit boq
    xs_run sarvik
    pid=$xs_pid main="Stereo Microscope Control"
    XS_EXACT=1 xs_window "$main"
    XS_EXACT=1 read_window "$main"
    says 'panel "Focus Memory"'
    says_like 'combo box "Objective 1" = .+'
    XS_EXACT=1 xs_close "$main"
    ends "$pid"
    ;;
  fenwoldui)
    xs_simulated_kit
    "$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
    xs_run fenwoldui
    pid=$xs_pid main="Save & Restore ["
    xs_window "$main"
    read_window "$main"
    says 'tree "Saved states"'
    xs_close "$main"
    ends "$pid"
    ;;
  jorvekt)
    xs_simulated_kit
    "$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
    xs_firmware_package "$xs_work/package"
    xs_run jorvekt "$xs_work/package/firmware.dld"
    pid=$xs_pid main="firmware.dld - Orvia Firmware Update"
    XS_EXACT=1 xs_window "$main"
    XS_EXACT=1 read_window "$main"
    says 'tree "Modules"'
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    ;;
  *)
    echo "accessibility_xvfb_test.sh: no reading for \"$program\"" >&2
    exit 2
    ;;
esac
echo "$program read by assistive tools: $reading"
