#!/usr/bin/env bash
# F1 in every window of one of the kit's programs, run for real under Xvfb
# with a window manager on a private kit, without a browser: no xdg-open or
# other program on the search path of the program. Each F1 (and each Help
# entry: button, menu, toolbar) must bring up the program's own help window
# titled with the kit's page and the window's section; it is saved as
# <build>/screenshots/Help.<Program>.<n>.png and closed with Escape. In
# Pelvoran's help window a link to another page of the kit is followed and
# Back leads back.
#   control/qt/tests/help_keys_xvfb_test.sh <program> [build directory]
# Programs: pelvoran, sundrell, calvestr, sarvik, fenwoldui, jorvekt.
set -euo pipefail
program=${1:?usage: help_keys_xvfb_test.sh <program> [build directory]}
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${2:-}"

name=$(xs_program_name "$program") || { echo "help_keys_xvfb_test.sh: no help walk for \"$program\"" >&2; exit 2; }
xs_failure_shot="Help.$name.Failed"
rm -f "$xs_shots/Help.$name".*.png

# The programs find nothing on their search path: no browser, no xdg-open.
nothing="$xs_work/nothing-on-the-path"
mkdir -p "$nothing"
unset BROWSER
run() { XS_PROGRAM_PATH=$nothing xs_run "$@"; }

shown=0
# help <window> <help title> [key or "click X Y"]: F1 (or the key, or a
# click at X,Y) in the window brings up the help window of that exact
# title, saved; Escape closes it again.
help() {
  local window=$1 title=$2
  shift 2
  if [[ ${1:-} == click ]]; then
    XS_EXACT=1 xs_click "$window" "$2" "$3"
  else
    XS_EXACT=1 xs_key "$window" "${1:-F1}"
  fi
  XS_EXACT=1 xs_window "$title" 15000
  shown=$((shown + 1))
  XS_EXACT=1 xs_look "$title" "Help.$name.$(printf '%02d' "$shown").png"
  grep -q -i -E 'could not be opened|cannot be shown' "$xs_work/$program.out" &&
    xs_fail "the program says the help cannot be shown: $(grep -i -E 'cannot be shown|could not' "$xs_work/$program.out")"
  XS_EXACT=1 xs_key "$title" Escape
  XS_EXACT=1 xs_gone "$title" 10000
}

# The one window shown now that was not shown before ($1: the titles then).
new_window() {
  local before=$1 i title
  for i in $(seq 60); do
    title=$(comm -13 <(sort <<<"$before") <(xs_others | sort) | head -n1)
    [[ -n $title ]] && { echo "$title"; return 0; }
    sleep 0.25
  done
  xs_fail "no new window came"
}

ends() {
  xs_wait_exit "$1" 30
  [[ $xs_status == "$2" ]] || xs_fail "$name ended with status $xs_status"
}

# ---- Pelvoran ----------------------------------------------------------------

mic="Pelvoran - the microscope control program"

walk_pelvoran() {
  xs_demo_kit
  run pelvoran
  local pid=$xs_pid main="Pelvoran  [" window before
  xs_window "$main"
  xs_move "$main" 10 10
  main=$(xs_windows | grep -F "$main" | head -n1)
  help "$main" "$mic: The main window"
  help "$main" "$mic: The main window" click 186 153  # Help
  # The help window's links: the second one of its list of pages is the
  # wizard's; Back leads back.
  XS_EXACT=1 xs_key "$main" F1
  XS_EXACT=1 xs_window "$mic: The main window"
  XS_EXACT=1 xs_key "$mic: The main window" Tab
  XS_EXACT=1 xs_key "$mic: The main window" Tab
  XS_EXACT=1 xs_key "$mic: The main window" Return
  XS_EXACT=1 xs_window "Sundrell - the setup wizard"
  XS_EXACT=1 xs_look "Sundrell - the setup wizard" "Help.$name.Link.png"
  XS_EXACT=1 xs_key "Sundrell - the setup wizard" alt+b
  XS_EXACT=1 xs_window "$mic: The main window"
  XS_EXACT=1 xs_key "$mic: The main window" Escape
  XS_EXACT=1 xs_gone "$mic: The main window"
  # The component buttons of the demo kit (40x40 at 20 + 46 c, 28 + 46 r)
  # with the section of the window each opens, then Information and Main
  # setup; after a window's own section, its tabs at X,Y with theirs.
  local -a buttons=(
    "40 48|Focus drive - Control" "86 48|Lamp - Control" "132 48|Nosepiece - Control"
    "178 48|Fluorescence - Control" "224 48|Stage - Control" "270 48|Tube optic"
    "40 94|Transmitted light - Control" "86 94|Tube - Main setup"
    "132 94|Autofocus - Control|110 24:Autofocus - Setup|200 24:Autofocus - Video autofocus"
    "116 153|Information" "258 153|Main setup")
  local entry at section tab
  for entry in "${buttons[@]}"; do
    at=${entry%%|*}
    section=${entry#*|}
    before=$(xs_others)
    # shellcheck disable=SC2086
    XS_EXACT=1 xs_click "$main" $at
    window=$(new_window "$before")
    help "$window" "$mic: ${section%%|*}"
    while [[ $section == *"|"* ]]; do
      section=${section#*|}
      tab=${section%%|*}
      # shellcheck disable=SC2086
      XS_EXACT=1 xs_click "$window" ${tab%%:*}
      help "$window" "$mic: ${tab#*:}"
    done
    XS_EXACT=1 xs_close "$window" 10000
  done
  XS_EXACT=1 xs_close "$main"
  ends "$pid" 0

  # On a simulated stand the Objectives page first says that it lowers the
  # focus: F1 in that box shows the page's section, not the main window's.
  xs_simulated_kit qzkev2
  run pelvoran
  pid=$xs_pid
  main="Pelvoran  ["
  xs_window "$main"
  xs_move "$main" 10 10
  main=$(xs_windows | grep -F "$main" | head -n1)
  before=$(xs_others)
  XS_EXACT=1 xs_click "$main" 132 48
  window=$(new_window "$before")
  XS_EXACT=1 xs_click "$window" 122 24  # Objectives
  XS_EXACT=1 xs_window Pelvoran 30000
  help Pelvoran "$mic: Nosepiece - Objectives"
  XS_EXACT=1 xs_key Pelvoran Return
  XS_EXACT=1 xs_gone Pelvoran
  XS_EXACT=1 xs_close "$window" 10000
  XS_EXACT=1 xs_close "$main"
  ends "$pid" 0
}

# ---- Sundrell ----------------------------------------------------------------

wiz="Sundrell - the setup wizard"

walk_sundrell() {
  xs_demo_kit
  run sundrell
  local pid=$xs_pid title page=0 component seen=" "
  XS_EXACT=1 xs_window Sundrell
  help Sundrell "$wiz: The main window"
  help Sundrell "$wiz: The main window" click 300 208  # Help
  XS_EXACT=1 xs_click Sundrell 90 208  # Start
  XS_EXACT=1 xs_window "Reset to Factory Settings"
  title=$(sheet_title) || xs_fail "no wizard sheet"
  # Every page of the run, and each component window beside it once.
  while [[ $title != Information ]]; do
    page=$((page + 1))
    ((page <= 40)) || xs_fail "more than 40 pages"
    help "$title" "$wiz: $(page_section "$title")"
    for component in "Z-Drive Control" "Transm. Light Control" Lamp; do
      [[ $seen == *" $component "* ]] && continue
      XS_EXACT=1 xs_shown "$component" || continue
      help "$component" "$wiz: $component"
      seen+="$component "
    done
    turn "$title"
    title=$(sheet_title) || xs_fail "no wizard sheet after Next"
  done
  help Information "$wiz: Setup complete"
  [[ $seen == *" Z-Drive Control "* ]] || xs_fail "the Z-Drive Control window was never shown"
  XS_EXACT=1 xs_click Information -224 -26  # Finish, left of Cancel and Help
  ends "$pid" 0

  # Again, started by itself: a setting changed (the Z-Drive buttons to the
  # other side) and the run cancelled: the question and the restore dialog.
  run sundrell /AUTO
  pid=$xs_pid
  XS_EXACT=1 xs_window "Reset to Factory Settings"
  turn "Reset to Factory Settings"
  title=$(sheet_title) || xs_fail "no wizard sheet"
  XS_EXACT=1 xs_click "$title" 223 120
  XS_EXACT=1 xs_key "$title" Up
  XS_EXACT=1 xs_key "$title" Return
  turn "$title"
  title=$(sheet_title) || xs_fail "no wizard sheet"
  XS_EXACT=1 xs_key "$title" Escape
  XS_EXACT=1 xs_window "SETUP interrupted" 20000
  # The question whether to restore the original settings: the restore's.
  help "SETUP interrupted" "$wiz: Restore Original Settings"
  XS_EXACT=1 xs_key "SETUP interrupted" alt+y
  XS_EXACT=1 xs_window "Restore Original Settings" 20000
  help "Restore Original Settings" "$wiz: Restore Original Settings"
  XS_EXACT=1 xs_key "Restore Original Settings" Return
  XS_EXACT=1 xs_window Information 60000
  XS_EXACT=1 xs_key Information Return
  ends "$pid" 0
}

# The windows of a wizard run but the sheet.
wizard_parts=(Openbox Sundrell "Z-Drive Control" "Transm. Light Control" Lamp)

# The sheet's title: the one window shown that is none of the others
# (waited for while a page is made).
sheet_title() {
  local i titles
  for i in $(seq 80); do
    titles=$(xs_others "${wizard_parts[@]}")
    if [[ -n $titles && $(wc -l <<<"$titles") == 1 ]]; then
      echo "$titles"
      return 0
    fi
    sleep 0.25
  done
  echo "xvfb: not one wizard sheet shown: ${titles//$'\n'/|}" >&2
  return 1
}

# Next on the sheet until it shows another page. A key that comes while the
# page is still being made is thrown away with the rest of the input queued
# meanwhile, as the wizard does after each long step: it is typed again.
turn() {
  local attempt
  for attempt in 1 2 3; do
    XS_EXACT=1 xs_key "$1" alt+n
    "$xs_tool" --gone "$1" --exact --timeout-ms 5000 >/dev/null 2>&1 && return 0
  done
  xs_fail "Next left the wizard on \"$1\""
}

# The section of the wizard's help for a page of the demo kit's run.
page_section() {
  case $1 in
    "Reset to Factory Settings") echo "Reset to Factory Settings" ;;
    *"Manual stand control"*) echo "Manual stand control" ;;
    *"Properties for Objective"*) echo "Properties for an objective" ;;
    *"Sequence of the Objectives"*) echo "Sequence of the objectives" ;;
    *"Focus-Drive"*) echo "Focus-Drive positions and thresholds" ;;
    *"Toplens"*) echo "Toplens type" ;;
    *"Parfocality"*) echo "Parfocality for an objective" ;;
    *"Koehler"*) echo "Koehler illumination for an objective" ;;
    *"Stage properties"*) echo "Stage properties" ;;
    *"Filter Cube"*) echo "Properties for a filter cube" ;;
    *"Tube Optic"*) echo "Tube optic" ;;
    *"Visual Tube Exit"* | *"Visual Exit"*) echo "Visual tube exit" ;;
    *"Top for"* | *"Tube Top"*) echo "Top for tube" ;;
    *"Camera"* | *"Exit"*) echo "Camera exits" ;;
    *) echo "$1" ;;
  esac
}

# ---- Calvestr ----------------------------------------------------------------

conf="Calvestr - the configuration editor"

walk_calvestr() {
  xs_demo_kit
  run calvestr
  local pid=$xs_pid main="Orvia Microscope Configuration Tool  ["
  xs_window "$main"
  main=$(xs_windows | grep -F "$main" | head -n1)
  help "$main" "$conf"
  help "$main" "$conf" alt+h  # Help...
  # Ext.: the serial settings.
  XS_EXACT=1 xs_click "$main" 497 22
  XS_EXACT=1 xs_window "COM Settings"
  help "COM Settings" "$conf: COM Settings"
  help "COM Settings" "$conf: COM Settings" click 75 207  # Help
  XS_EXACT=1 xs_key "COM Settings" Escape
  XS_EXACT=1 xs_gone "COM Settings"
  # Info...: About, which has no help of its own.
  XS_EXACT=1 xs_key "$main" alt+i
  XS_EXACT=1 xs_window Orvia
  help Orvia "$conf"
  XS_EXACT=1 xs_key Orvia Return
  XS_EXACT=1 xs_gone Orvia
  XS_EXACT=1 xs_key "$main" Escape
  ends "$pid" 0
}

# ---- Sarvik ------------------------------------------------------------------

walk_sarvik() {
  xs_simulated_kit boq
  run sarvik
  local pid=$xs_pid main="Stereo Microscope Control"
  XS_EXACT=1 xs_window "$main"
  help "$main" "Sarvik - the stereo microscope control"
  help "$main" "Sarvik - the stereo microscope control" click 45 343  # Help
  XS_EXACT=1 xs_close "$main"
  ends "$pid" 0
}

# ---- fenwoldui ---------------------------------------------------------------

fen="Save & Restore - saved states of the microscope"

walk_fenwoldui() {
  xs_simulated_kit qzkev2
  "$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
  run fenwoldui
  local pid=$xs_pid main="Save & Restore ["
  xs_window "$main"
  main=$(xs_windows | grep -F "$main" | head -n1)
  help "$main" "$fen"
  help "$main" "$fen" click 145 33  # the toolbar's ?
  # The ? menu (after View): Help Topics.
  XS_EXACT=1 xs_key "$main" alt+v
  XS_EXACT=1 xs_key "$main" Right
  help "$main" "$fen" Return
  # About, from the ? menu: its owner's help.
  XS_EXACT=1 xs_key "$main" alt+v
  XS_EXACT=1 xs_key "$main" Right
  XS_EXACT=1 xs_key "$main" Down
  XS_EXACT=1 xs_key "$main" Return
  XS_EXACT=1 xs_window "About Save & Restore"
  help "About Save & Restore" "$fen"
  XS_EXACT=1 xs_key "About Save & Restore" Return
  XS_EXACT=1 xs_gone "About Save & Restore"
  # File, Save, SDK: Storage Info (Save is enabled once the stand is seen).
  local attempt
  for attempt in $(seq 10); do
    XS_EXACT=1 xs_key "$main" alt+f
    XS_EXACT=1 xs_key "$main" Down
    XS_EXACT=1 xs_key "$main" Right
    XS_EXACT=1 xs_key "$main" Return
    XS_EXACT=1 "$xs_tool" "Storage Info" - --exact --timeout-ms 2000 >/dev/null 2>&1 && break
    XS_EXACT=1 xs_key "$main" Escape
    XS_EXACT=1 xs_key "$main" Escape
  done
  XS_EXACT=1 xs_window "Storage Info"
  help "Storage Info" "$fen: Storage Info"
  help "Storage Info" "$fen: Storage Info" alt+h
  XS_EXACT=1 xs_key "Storage Info" Escape
  XS_EXACT=1 xs_gone "Storage Info"
  XS_EXACT=1 xs_close "$main"
  ends "$pid" 0
}

# ---- Jorvekt -----------------------------------------------------------------

jor="Firmware Update - loading new firmware into the stand"

walk_jorvekt() {
  xs_simulated_kit qzkev2
  "$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
  xs_firmware_package "$xs_work/package"
  run jorvekt "$xs_work/package/firmware.dld"
  local pid=$xs_pid main="firmware.dld - Orvia Firmware Update" start="Orvia Microscope Firmware Update"
  XS_EXACT=1 xs_window "$main"
  # The question on the out-of-date modules (it comes when the stand has
  # answered, and blocks the other windows): its owner's help; Yes gives
  # the start dialog: F1 and its Help.
  XS_EXACT=1 xs_window "Firmware Update Wizard" 60000
  help "Firmware Update Wizard" "$jor"
  XS_EXACT=1 xs_key "Firmware Update Wizard" alt+y
  XS_EXACT=1 xs_window "$start"
  help "$start" "$jor: Start firmware update"
  help "$start" "$jor: Start firmware update" alt+h
  XS_EXACT=1 xs_key "$start" Escape
  XS_EXACT=1 xs_gone "$start"
  # The package's note, in a window of its own: its owner's help.
  if XS_EXACT=1 xs_shown "Firmware Notes.txt" || "$xs_tool" "Firmware Notes.txt" - --exact --timeout-ms 3000 >/dev/null 2>&1; then
    help "Firmware Notes.txt" "$jor"
    XS_EXACT=1 xs_close "Firmware Notes.txt"
  fi
  help "$main" "$jor"
  # Help, Help Topics.
  XS_EXACT=1 xs_key "$main" alt+h
  help "$main" "$jor" Return
  # Help, About: its owner's help.
  XS_EXACT=1 xs_key "$main" alt+h
  XS_EXACT=1 xs_key "$main" Down
  XS_EXACT=1 xs_key "$main" Return
  XS_EXACT=0 xs_window "About Orvia Firmware Update"
  local about
  about=$(xs_windows | grep -F "About Orvia Firmware Update" | head -n1)
  help "$about" "$jor"
  XS_EXACT=1 xs_key "$about" Return
  XS_EXACT=1 xs_gone "$about"
  XS_EXACT=1 xs_close "$main"
  ends "$pid" 0
}

walk_"$program"
echo "$name: $shown help windows shown"
