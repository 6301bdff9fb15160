#!/usr/bin/env bash
# A walk through every window of one of the kit's programs, run for real
# under Xvfb with a window manager on a private kit, driven as a user
# would: each window is saved as <build>/screenshots/Walk.<Program>.<window>.png
# with its frame as shown, and the walk fails when a window is not whole
# inside the screen, has no size, is too narrow for its whole title,
# overlaps a window it is to sit beside,
# or when a control that is to change the window leaves it as it was.
#   control/qt/tests/program_walk_xvfb_test.sh <program> [build directory]
# Programs: sundrell, calvestr, sarvik, fenwoldui, jorvekt.
#   sundrell   the demo kit: the main dialog; Start, then Next through every
#              page with the component windows beside the sheet; Finish.
#              Started again with /AUTO: a page's setting changed, Cancel,
#              the restore question, the restore dialog and its end box.
#   calvestr   the demo kit (a kit program running outside the session brings
#              no notice): the main dialog, a second editor on the kit
#              refused, the open stand list, the serial settings (the speed
#              moved with the End key), About, a component's test that
#              works and one that fails (hardware mode without the stand),
#              Help (its help window), Setup's question; Cancel.
#   sarvik     the simulated stereo stand: the window; a focus and a zoom
#              memory stored, a pre-set magnification chosen and gone to,
#              the open lists, the objective stored, a memory chosen with
#              the arrow key; the line stopped: one box, the controls
#              disabled.
#   fenwoldui  the simulated current stand: the main window and its File
#              menu; a save with its storage dialog (first refused: the
#              passwords differ), the password changed, a restore asked
#              first and with the password asked, the import of a file that
#              is no saved state,
#              the help (the toolbar's ?), About, a delete asked first, refused for a wrong password,
#              then done. Started again with 45 empty and 7 cut saved
#              states: the list of damaged files.
#   jorvekt    the simulated current stand and a firmware package: the
#              main window, the question on out-of-date modules, the start
#              dialog, the open dialog, About.
set -euo pipefail
program=${1:?usage: program_walk_xvfb_test.sh <program> [build directory]}
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${2:-}"

# Pelvoran's windows are walked by the sheet walk and the stand-lost walk.
if [[ $program == pelvoran ]] || ! name=$(xs_program_name "$program"); then
  echo "program_walk_xvfb_test.sh: no walk for \"$program\"" >&2
  exit 2
fi
xs_failure_shot="Walk.$name.Failed"
rm -f "$xs_shots/Walk.$name".*.png
started=$SECONDS
looked=0

# look <title> <window name>: the window saved as Walk.<Program>.<window name>.png.
look() {
  xs_look "$1" "Walk.$name.$2.png"
  looked=$((looked + 1))
}

# The screen as it is now.
look_screen() { xs_screen "Walk.$name.$1.png"; }

# look_popup <name> [count]: the screen once an open list or menu (a window
# without a title; count of them, default 1) is shown; fails unless each
# lies inside the screen.
look_popup() {
  "$xs_tool" --popup --count "${2:-1}" --inside --timeout-ms 10000 || xs_fail "no list or menu shown whole for $1"
  look_screen "$1"
  looked=$((looked + 1))
}

# picture <title> <name> [X,Y,W,H]: the window's client area now (or that
# part of it), for comparing (a file in the work directory).
picture() {
  "$xs_tool" "$1" "$xs_work/$2.png" $(xs_exact) --park ${3:+--crop "$3"} --timeout-ms 10000 >/dev/null ||
    xs_fail "no window \"$1\""
}

# changes <title> <before> <what> [X,Y,W,H]: waits up to ten seconds until
# the window (or that part of it) differs from the picture <before>;
# fails naming <what> otherwise.
changes() {
  local i
  for i in $(seq 50); do
    "$xs_tool" "$1" "$xs_work/now.png" $(xs_exact) ${4:+--crop "$4"} --timeout-ms 5000 >/dev/null 2>&1 || break
    cmp -s "$xs_work/$2.png" "$xs_work/now.png" || return 0
    sleep 0.1
  done
  xs_fail "$what_prefix$3 changed nothing in \"$1\""
}
what_prefix=

# ends <pid> <status>: the program ends with the status.
ends() {
  xs_wait_exit "$1" 30
  [[ $xs_status == "$2" ]] || xs_fail "$name ended with status $xs_status"
}

# ---- Sundrell ----------------------------------------------------------------

# The windows of a wizard run but the sheet.
wizard_parts=(Sundrell "Z-Drive Control" "Transm. Light Control" Lamp)

# The sheet's title (the one window of the run that is none of the others)
# among the titles $1 (one a line).
sheet_title() {
  local titles
  titles=$(grep -v -x -F -e Openbox "${wizard_parts[@]/#/-e}" <<<"$1" || true)
  [[ $(wc -l <<<"$titles") == 1 && -n $titles ]] || xs_fail "not one wizard sheet shown: ${titles//$'\n'/|}"
  echo "$titles"
}

# turn <title> <key>: types the key into the sheet and waits until it shows
# another page (or is gone). A key that comes while the page is still being
# made is thrown away with the rest of the input queued meanwhile, as the
# wizard does after each long step: it is typed again, as a user would.
turn() {
  local attempt
  for attempt in 1 2 3; do
    xs_key "$1" "$2"
    "$xs_tool" --gone "$1" --exact --timeout-ms 5000 >/dev/null 2>&1 && return 0
  done
  xs_fail "$2 left the wizard on \"$1\""
}

# The first page on the demo kit's motorised stand.
first_page="Reset to Factory Settings"

slug() { tr -cs 'A-Za-z0-9' '_' <<<"$1" | sed 's/^_*//; s/_*$//'; }

walk_sundrell() {
  xs_demo_kit
  xs_run sundrell
  local pid=$xs_pid
  XS_EXACT=1 look Sundrell Main
  XS_EXACT=1 xs_click Sundrell 90 208  # Start
  local page=0 title component shown windows seen=" " sequence=0
  XS_EXACT=1
  xs_window "$first_page"
  while :; do
    windows=$(xs_windows)
    title=$(sheet_title "$windows")
    [[ $title == "Information- Sequence of the Objectives" ]] && sequence=1
    page=$((page + 1))
    ((page <= 60)) || xs_fail "more than 60 pages"
    look "$title" "$(printf 'Page%02d' "$page").$(slug "$title")"
    shown=0
    xs_apart "$title" "${wizard_parts[@]:1}"
    for component in "${wizard_parts[@]:1}"; do
      grep -q -x -F -e "$component" <<<"$windows" || continue
      shown=$((shown + 1))
      [[ $seen == *" $component "* ]] && continue
      look "$component" "$(slug "$component")"
      seen+="$component "
    done
    if ((shown == ${#wizard_parts[@]} - 1)) && [[ $seen != *" (all) "* ]]; then
      look_screen "$(printf 'Page%02d' "$page").Screen"
      seen+="(all) "
    fi
    [[ $title == Information ]] && break
    if [[ $title == "Setup  -  Properties for Objective No. 1" ]]; then
      # The largest magnification first: the sequence is no longer the
      # optimal one, and the page that says so comes after the objectives.
      local magnification=150,48,160,22
      picture "$title" before "$magnification"
      xs_click "$title" 229 59
      xs_key "$title" End
      xs_key "$title" Return
      changes "$title" before "Choosing a magnification" "$magnification"
      look "$title" "$(printf 'Page%02d' "$page").Changed"
    fi
    turn "$title" alt+n
  done
  # The last page: Back leads to the page before, Finish ends the program.
  turn Information alt+b
  title=$(sheet_title "$(xs_windows)")
  turn "$title" alt+n
  [[ $(sheet_title "$(xs_windows)") == Information ]] || xs_fail "Next on \"$title\" did not lead back to the last page"
  xs_click Information -224 -26  # Finish, left of Cancel and Help
  XS_EXACT=0
  ends "$pid" 0
  for component in "${wizard_parts[@]:1}"; do
    [[ $seen == *" $component "* ]] || xs_fail "the component window \"$component\" was never shown"
  done
  [[ $sequence == 1 ]] || xs_fail "the page on the objectives' sequence was not shown"

  # Again, started by itself: a setting changed and the run cancelled.
  xs_run sundrell /AUTO
  pid=$xs_pid
  XS_EXACT=1
  xs_window "$first_page"
  turn "$first_page" alt+n
  title=$(sheet_title "$(xs_windows)")
  [[ $title == "Setup  -  Manual stand control " ]] || xs_fail "the second page is \"$title\""
  # The Z-Drive buttons to the other side: the list opened, the entry above.
  # The nosepiece buttons follow to the side the Z-Drive buttons leave.
  local nosepiece=140,145,180,20
  picture "$title" before "$nosepiece"
  xs_click "$title" 223 120
  xs_key "$title" Up
  xs_key "$title" Return
  what_prefix="Choosing the other side: " changes "$title" before "the list" "$nosepiece"
  turn "$title" alt+n
  turn "$(sheet_title "$(xs_windows)")" Escape
  xs_window "SETUP interrupted"
  look "SETUP interrupted" RestoreQuestion
  xs_key "SETUP interrupted" alt+y
  look "Restore Original Settings" RestoreDialog
  xs_key "Restore Original Settings" Return  # Continue
  xs_window Information
  look Information RestoreFinished
  xs_key Information Return
  XS_EXACT=0
  ends "$pid" 0
}

# ---- Calvestr ----------------------------------------------------------------

walk_calvestr() {
  xs_demo_kit
  # A kit program of this user outside the session is none of its business:
  # no notice.
  cp /bin/sleep "$xs_work/pelvoran"
  "$xs_work/pelvoran" 300 &
  local outside=$!
  xs_run calvestr
  local pid=$xs_pid main="Orvia Microscope Configuration Tool  [" i
  xs_window "$main"
  kill "$outside"
  wait "$outside" 2>/dev/null || true
  XS_EXACT=1 xs_shown Calvestr && xs_fail "a box beside the editor: a notice for a program outside the session?"
  look "$main" Main
  # A second editor on the same kit says so and ends; the first one's
  # backup stays.
  local backup
  backup=$(cat "$xs_kit/mic/kyr.bak")
  xs_run calvestr
  local second=$xs_pid
  XS_EXACT=1 xs_window Calvestr
  XS_EXACT=1 look Calvestr SecondEditor
  XS_EXACT=1 xs_key Calvestr Return
  ends "$second" 1
  [[ $(cat "$xs_kit/mic/kyr.bak") == "$backup" ]] || xs_fail "the second editor changed the backup"
  xs_alive "$pid" || xs_fail "the first editor ended"
  # The stand list open.
  xs_click "$main" 273 21
  look_popup StandList
  xs_key "$main" Escape
  # Ext.: the serial settings of the stand's line.
  xs_click "$main" 496 21
  look "COM Settings" ComSettings
  xs_key "COM Settings" Escape
  xs_gone "COM Settings"
  # The speed moved with the keyboard alone is shown and saved.
  xs_click "$main" 496 21
  xs_window "COM Settings"
  xs_click "COM Settings" 165 44  # the slider's thumb at 9600: it takes the keys
  picture "COM Settings" before 110,66,110,20
  xs_key "COM Settings" Home
  changes "COM Settings" before "Home on the speed slider" 110,66,110,20
  look "COM Settings" ComSettingsByKeyboard
  xs_key "COM Settings" Return
  xs_gone "COM Settings"
  grep -q '^ServerOprBaudrate=2400' "$xs_kit/mic/stand_kev2.dat" ||
    xs_fail "OK did not save the speed chosen with the keyboard: $(grep -i baud "$xs_kit/mic/stand_kev2.dat")"
  # Info...: About.
  xs_click "$main" 388 525
  XS_EXACT=1 look Orvia About
  XS_EXACT=1 xs_key Orvia Return
  XS_EXACT=1 xs_gone Orvia
  # The lamp's test, without the hardware: it works.
  xs_click "$main" 508 147
  XS_EXACT=1 look Calvestr TestWorks
  XS_EXACT=1 xs_key Calvestr Return
  XS_EXACT=1 xs_gone Calvestr
  # Connected (hardware mode) on a line that is not there: the test fails,
  # said as every program says a failed open.
  local connect=428,137,20,20
  picture "$main" before "$connect"
  xs_click "$main" 438 147
  changes "$main" before "Connect!" "$connect"
  xs_click "$main" 508 147
  XS_EXACT=1 look "Connection to the stand" TestFails
  XS_EXACT=1 xs_key "Connection to the stand" Return
  XS_EXACT=1 xs_gone "Connection to the stand"
  # Help...: the editor's help page in its help window.
  xs_click "$main" 278 525
  XS_EXACT=1 look "Calvestr - the configuration editor" Help
  XS_EXACT=1 xs_key "Calvestr - the configuration editor" Escape
  XS_EXACT=1 xs_gone "Calvestr - the configuration editor"
  # Setup...: the question; No keeps the editor.
  xs_click "$main" 498 525
  XS_EXACT=1 look Calvestr SetupQuestion
  XS_EXACT=1 xs_key Calvestr alt+n
  XS_EXACT=1 xs_gone Calvestr
  xs_alive "$pid" || xs_fail "Calvestr ended after No"
  # Cancel puts the configuration back and ends.
  xs_key "$main" alt+c
  ends "$pid" 0
}

# ---- Sarvik ------------------------------------------------------------------

walk_sarvik() {
  xs_simulated_kit boq
  xs_run sarvik
  local pid=$xs_pid main="Stereo Microscope Control"
  XS_EXACT=1
  xs_window "$main"
  # Regions: the first focus and zoom memories, the zoom's position, the
  # pre-set list.
  local focus1=22,178,120,22 zoom1=262,232,120,22 zoom=312,34,90,22 presets=312,84,100,24
  # The positions are read on the first ticks.
  picture "$main" start "$zoom"
  changes "$main" start "the first reading of the positions" "$zoom"
  look "$main" Main
  picture "$main" before "$focus1"
  xs_click "$main" 191 193  # Focus Store
  changes "$main" before "Focus Memory's Store" "$focus1"
  picture "$main" before "$zoom1"
  xs_click "$main" 441 247  # Zoom Store
  changes "$main" before "Zoom Memory's Store" "$zoom1"
  look "$main" Stored
  # The arrow key checks the next focus memory (a radio button of the
  # memories' group), and Store fills that one.
  local focus2=22,204,120,22
  xs_click "$main" 30 189  # focus memory 1
  xs_key "$main" Down
  picture "$main" before "$focus2"
  xs_click "$main" 191 193  # Focus Store
  changes "$main" before "Down, then Focus Memory's Store" "$focus2"
  look "$main" StoredByKeyboard
  # A pre-set magnification: the list open, the last entry, Go.
  xs_click "$main" 362 96
  look_popup PresetList
  xs_key "$main" End
  xs_key "$main" Return
  picture "$main" before "$zoom"
  xs_click "$main" 450 96
  changes "$main" before "Pre-set positions' Go" "$zoom"
  # The objective list open, 1.00 chosen and stored: the pre-set list is
  # made again for it, its first entry chosen.
  xs_click "$main" 312 152
  look_popup ObjectiveList
  local key
  for key in Down Down Down Down Return; do xs_key "$main" "$key"; done
  picture "$main" before "$presets"
  xs_click "$main" 297 184  # the objectives' Store
  changes "$main" before "the objectives' Store" "$presets"
  look "$main" ObjectiveStored
  xs_click "$main" 362 96
  look_popup PresetListForTheObjective
  xs_key "$main" Escape
  # The stereo line's simulator ends: one box for it, then no values and
  # the controls that need the stand disabled, and no box more.
  picture "$main" before "$zoom"
  xs_stop_stand
  local box= i
  for i in $(seq 100); do
    box=$(xs_others "$main" | head -n1)
    [[ -n $box ]] && break
    sleep 0.1
  done
  [[ -n $box ]] || xs_fail "no box when the stereo line stopped"
  look_screen LineStopped
  xs_key "$box" Return
  xs_gone "$box"
  changes "$main" before "the stopped line" "$zoom"
  sleep 2
  [[ -z $(xs_others "$main") ]] || xs_fail "a second box for the stopped line: $(xs_others "$main")"
  look "$main" LineStoppedDisabled
  xs_close "$main"
  # Closing the microscope on the stopped line may say that it failed.
  for i in $(seq 50); do
    xs_alive "$pid" || break
    box=$(xs_others "$main" | head -n1)
    if [[ -n $box ]]; then xs_key "$box" Return; fi
    sleep 0.2
  done
  XS_EXACT=0
  ends "$pid" 0
}

# ---- Fenwoldui -----------------------------------------------------------------

walk_fenwoldui() {
  xs_simulated_kit
  "$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
  xs_run fenwoldui
  local pid=$xs_pid main="Save & Restore [" row=2,70,150,16 password=393,70,100,16 whole_row=2,70,980,16
  xs_window "$main"
  look "$main" Main
  # File, Save, SDK: the storage dialog (Save is enabled once the stand is
  # found, within half a second); OK saves, and the list shows the save.
  picture "$main" before "$row"
  local attempt
  for attempt in 1 2 3; do
    xs_key "$main" alt+f
    [[ $attempt == 1 ]] && look_popup FileMenu
    xs_key "$main" Down
    xs_key "$main" Right
    [[ $attempt == 1 ]] && look_popup SaveMenu 2
    xs_key "$main" Return
    XS_EXACT=1 "$xs_tool" "Storage Info" - --exact --timeout-ms 2000 >/dev/null 2>&1 && break
    # Save was not enabled yet.
    xs_key "$main" Escape
    xs_key "$main" Escape
  done
  XS_EXACT=1 look "Storage Info" StorageInfo
  # Passwords that differ: the dialog stays and says why; the password
  # (selected) cleared, the save goes without one.
  local key
  for key in Tab a Tab b Return; do XS_EXACT=1 xs_key "Storage Info" "$key"; done
  XS_EXACT=1 look "Storage Info" StorageInfoRefused
  XS_EXACT=1 xs_key "Storage Info" BackSpace
  XS_EXACT=1 xs_key "Storage Info" Return
  XS_EXACT=1 xs_gone "Storage Info"
  changes "$main" before "Saving" "$row"
  look "$main" Saved
  local saved
  saved=$(find "$xs_kit/Data" -iname '*.qzs' | head -n 1)
  [[ -n $saved ]] || xs_fail "no saved state in $xs_kit/Data"
  cp "$saved" "$xs_work/saved.qzs"
  # Edit, Password (after Restore and Delete): the new password "ab" typed
  # twice.
  picture "$main" before "$password"
  xs_key "$main" alt+e
  look_popup EditMenu
  xs_key "$main" Down
  xs_key "$main" Down
  xs_key "$main" Return
  XS_EXACT=1 look "Change Password" ChangePassword
  for key in Tab a b Tab a b Return; do XS_EXACT=1 xs_key "Change Password" "$key"; done
  XS_EXACT=1 xs_gone "Change Password"
  changes "$main" before "Changing the password" "$password"
  # Restore (toolbar): asked first, then the password; the row ends with
  # the restore's status (its icon is the password change's tick again).
  picture "$main" before "$whole_row"
  xs_click "$main" 81 33
  XS_EXACT=1 look "Orvia Save & Restore" RestoreQuestion
  XS_EXACT=1 xs_key "Orvia Save & Restore" alt+y
  XS_EXACT=1 look Password RestorePassword
  for key in a b Return; do XS_EXACT=1 xs_key Password "$key"; done
  XS_EXACT=1 xs_gone Password
  changes "$main" before "Restore" "$whole_row"
  # Import (File): the file dialog (once the restore is done); a file that
  # is no saved state is refused, naming it and why.
  printf '[Notes]\nA=1\n' >"$xs_work/notes"
  xs_key "$main" alt+f
  xs_key "$main" Return
  XS_EXACT=1 look Import Import
  for key in n o t e s Return; do XS_EXACT=1 xs_key Import "$key"; done
  XS_EXACT=1 xs_gone Import
  XS_EXACT=1 look "Orvia Save & Restore" ImportRefused
  XS_EXACT=1 xs_key "Orvia Save & Restore" Return
  XS_EXACT=1 xs_gone "Orvia Save & Restore"
  look "$main" Restored
  # The toolbar's ?: the help window.
  xs_click "$main" 145 33
  XS_EXACT=1 look "Save & Restore - saved states of the microscope" Help
  XS_EXACT=1 xs_key "Save & Restore - saved states of the microscope" Escape
  XS_EXACT=1 xs_gone "Save & Restore - saved states of the microscope"
  # ? > About (after the View menu).
  xs_key "$main" alt+v
  xs_key "$main" Right
  look_popup HelpMenu
  xs_key "$main" Down
  xs_key "$main" Return
  XS_EXACT=1 look "About Save & Restore" About
  XS_EXACT=1 xs_key "About Save & Restore" Return
  XS_EXACT=1 xs_gone "About Save & Restore"
  # Edit, Delete (after Restore): asked first, then the password; a wrong
  # one is said and the row stays, the right one deletes it.
  xs_key "$main" alt+e
  xs_key "$main" Down
  xs_key "$main" Return
  XS_EXACT=1 look "Orvia Save & Restore" DeleteQuestion
  XS_EXACT=1 xs_key "Orvia Save & Restore" alt+y
  XS_EXACT=1 look Password DeletePassword
  for key in x Return; do XS_EXACT=1 xs_key Password "$key"; done
  XS_EXACT=1 xs_gone Password
  XS_EXACT=1 look "Orvia Save & Restore" DeleteWrongPassword
  XS_EXACT=1 xs_key "Orvia Save & Restore" Return
  XS_EXACT=1 xs_gone "Orvia Save & Restore"
  picture "$main" before "$row"
  xs_key "$main" alt+e
  xs_key "$main" Down
  xs_key "$main" Return
  XS_EXACT=1 xs_key "Orvia Save & Restore" alt+y
  XS_EXACT=1 xs_window Password
  for key in a b Return; do XS_EXACT=1 xs_key Password "$key"; done
  XS_EXACT=1 xs_gone Password
  changes "$main" before "Delete" "$row"
  look "$main" Deleted
  xs_close "$main"
  ends "$pid" 0

  # Started again with 45 empty and 7 cut saved states: one list of them,
  # inside the screen, then the window with the cut ones marked.
  local i
  for i in $(seq 45); do : >"$xs_kit/Data/empty $i.QZS"; done
  for i in $(seq 7); do head -c 300 "$xs_work/saved.qzs" >"$xs_kit/Data/cut $i.QZS"; done
  xs_run fenwoldui
  pid=$xs_pid
  XS_EXACT=1 look "Orvia Save & Restore" DamagedFiles
  XS_EXACT=1 xs_key "Orvia Save & Restore" Return
  xs_window "$main"
  look "$main" DamagedFilesListed
  xs_close "$main"
  ends "$pid" 0
}

# ---- Jorvekt -----------------------------------------------------------------

walk_jorvekt() {
  xs_simulated_kit
  "$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
  xs_firmware_package "$xs_work/package"
  xs_run jorvekt "$xs_work/package/firmware.dld"
  local pid=$xs_pid main="firmware.dld - Orvia Firmware Update"
  XS_EXACT=1
  xs_window "$main"
  # The package's note comes up with it, in a window of its own when the
  # desktop has no viewer for text files.
  if xs_shown "Firmware Notes.txt" || "$xs_tool" "Firmware Notes.txt" - --exact --timeout-ms 3000 >/dev/null 2>&1; then
    look "Firmware Notes.txt" Notes
    xs_close "Firmware Notes.txt"
  fi
  # Then the question on the out-of-date focus firmware once the stand's
  # versions are read.
  xs_window "Firmware Update Wizard" 60000
  look "$main" Main
  look "Firmware Update Wizard" UpdateQuestion
  xs_key "Firmware Update Wizard" alt+y
  look "Orvia Microscope Firmware Update" StartDialog
  # Notes: the package's note (written again, under the next free name).
  xs_key "Orvia Microscope Firmware Update" alt+n
  look "Firmware Notes(1).txt" NotesFromTheStartDialog
  xs_close "Firmware Notes(1).txt"
  xs_key "Orvia Microscope Firmware Update" Escape
  xs_gone "Orvia Microscope Firmware Update"
  # File, Open: the open dialog.
  xs_key "$main" ctrl+o
  look Open Open
  xs_key Open Escape
  xs_gone Open
  # Help, About (below Help Topics).
  xs_key "$main" alt+h
  look_popup HelpMenu
  xs_key "$main" Down
  xs_key "$main" Return
  XS_EXACT=0 look "About Orvia Firmware Update" About
  XS_EXACT=0 xs_key "About Orvia Firmware Update" Return
  XS_EXACT=0 xs_gone "About Orvia Firmware Update"
  # File, Start Update: the start dialog again.
  xs_key "$main" ctrl+u
  look "Orvia Microscope Firmware Update" StartDialogAgain
  xs_key "Orvia Microscope Firmware Update" Escape
  xs_gone "Orvia Microscope Firmware Update"
  xs_close "$main"
  XS_EXACT=0
  ends "$pid" 0
}

walk_"$program"
echo "$name: $looked windows looked at, every one inside the screen ($((SECONDS - started)) s)"
