#!/usr/bin/env bash
# Jorvekt run for real under Xvfb with a window manager on the simulated
# stand, with a package whose note is shown when it opens (its folder
# read-only, as a shared package folder may be): the note is written into a
# private folder of its own in the temporary folder, never beside the
# package, and goes on every end:
#   - SIGTERM and SIGINT while the note is shown: the program ends, and
#     neither the package folder nor the temporary folder keeps anything;
#   - kill -9 while the note is shown: its folder stays, and the next start
#     removes it; closing the window removes that start's own.
# The note windows are saved as <build>/screenshots/Jorvekt.Notes.<step>.png.
#   firmware_update/qt/tests/notes_xvfb_test.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../control/qt/tests/xvfb_session.sh
source "$top/control/qt/tests/xvfb_session.sh"
xs_start "${1:-}"
xs_failure_shot=Jorvekt.Notes.Failed
rm -f "$xs_shots"/Jorvekt.Notes.*.png
main="firmware.dld - Orvia Firmware Update"
note="Firmware Notes.txt"
XS_EXACT=1

xs_simulated_kit
export TMPDIR="$xs_work/tmp"
mkdir -p "$TMPDIR"
# The stand's own versions (nothing to update, nothing asked) and a note.
package="$xs_work/package"
mkdir -p "$package"
xs_hex_file "$package/lamp0.hex" "LAMP V1.0"
xs_hex_file "$package/lampsum.hex" "lamp sum"
{
  printf '<firmware version="1.4"><package version="P-9"><configure master-id="70"/>'
  printf '<note>Read me first: the lamp firmware V1.0.</note>'
  printf '<module name="LAMP" id="77" version="V1.0" priority="5"><hex-records><bank id="0" file="lamp0.hex"/>'
  printf '<checksum file="lampsum.hex"/></hex-records></module></package></firmware>'
} >"$package/firmware.dld"
chmod a-w "$package"
listing() { (cd "$package" && ls -A); }
before=$(listing)
notes_folders() { (cd "$TMPDIR" && ls -A -d jorvekt-notes.* 2>/dev/null) || true; }

# Starts the program on the package and waits for its note; the notes
# folder it made in $folder.
start_with_note() {
  xs_run jorvekt "$package/firmware.dld"
  pid=$xs_pid
  xs_window "$note" 60000
  xs_look "$note" "Jorvekt.Notes.$1.png"
  folder=$(notes_folders | tail -n 1)
  [[ -n $folder && -f $TMPDIR/$folder/$note ]] || xs_fail "$1: no note in a folder of its own: $(ls -A "$TMPDIR")"
  grep -q 'Read me first' "$TMPDIR/$folder/$note" || xs_fail "$1: the note file holds another text"
  [[ $(listing) == "$before" ]] || xs_fail "$1: the package folder changed: $(listing | tr '\n' ' ')"
}

for signal in TERM INT; do
  start_with_note "$signal"
  kill -"$signal" "$pid"
  xs_wait_exit "$pid" 30
  [[ $xs_status == 0 ]] || xs_fail "SIG$signal: jorvekt ended with status $xs_status"
  [[ -z $(notes_folders) ]] || xs_fail "SIG$signal: the note is left in $TMPDIR: $(notes_folders)"
  [[ $(listing) == "$before" ]] || xs_fail "SIG$signal: the package folder changed: $(listing | tr '\n' ' ')"
done

start_with_note Killed
kill -KILL "$pid"
xs_wait_exit "$pid" 30
left=$folder
[[ -d $TMPDIR/$left ]] || xs_fail "the killed run's note folder is not there"
start_with_note AfterTheKill
[[ -d $TMPDIR/$left ]] && xs_fail "the next start left the killed run's note folder $left"
xs_close "$main"
xs_wait_exit "$pid" 30
[[ -z $(notes_folders) ]] || xs_fail "closed: the note is left in $TMPDIR: $(notes_folders)"
[[ $(listing) == "$before" ]] || xs_fail "the package folder changed: $(listing | tr '\n' ' ')"
chmod u+w "$package"
echo "Jorvekt notes: written apart from the package, gone after SIGTERM, SIGINT, a close and the start after a kill"
