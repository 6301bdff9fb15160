#!/usr/bin/env bash
# fenwoldui run for real under Xvfb with a window manager on the simulated
# stand, driven from the keyboard only; each window is saved as
# <build>/screenshots/Fenwoldui.Keys.<name>.png with its frame as shown:
#   - the first placement at 1024x768: the whole frame on the screen;
#   - File > Save > SDK with "state1.qzs" typed as the file name (reached
#     by its mnemonic, Alt+F): the saved state is state1.QZS;
#   - Enter on the row: the restore's question, Yes, the kit's files back;
#   - Edit > Restore by its mnemonic: the same;
#   - the program killed while Storage Info, the restore's question and the
#     offer of a restore that did not end are up: nothing written or left
#     behind, and the next start asks only what was asked before;
#   - the program killed while it restores: the next start says so, its
#     temporary files in the kit are gone, and it restores again;
#   - the program killed while the restore of a state with a password asks
#     for it, and while the restore of a state saved from another stand
#     (another serial number) asks whether to go on: nothing written, to the
#     kit or the stand, and the next start asks nothing;
#   - the stand gone: the status bar says why saving and Restore are off.
#   Fenwoldui/qt/tests/keyboard_xvfb_test.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../control/qt/tests/xvfb_session.sh
source "$top/control/qt/tests/xvfb_session.sh"
xs_start "${1:-}"
xs_failure_shot=Fenwoldui.Keys.Failed
rm -f "$xs_shots"/Fenwoldui.Keys.*.png
main="Save & Restore ["
box="Orvia Save & Restore"

look() { xs_look "$1" "Fenwoldui.Keys.$2.png"; }
exact() { XS_EXACT=1 "$@"; }

# ends <pid>: the program ended with status 0.
ends() {
  xs_wait_exit "$1" 30
  [[ $xs_status == 0 ]] || xs_fail "fenwoldui ended with status $xs_status"
}

# killed_while_up <title>: fenwoldui killed (kill -9) while that window is up.
killed_while_up() {
  exact xs_window "$1" 30000
  kill -KILL "$pid"
  xs_wait_exit "$pid" 30
}

# untouched <when>: nothing of a restore in the kit: no mark, no temporary
# file of a writer, and the configuration as it was ($xs_work/kyr.now).
untouched() {
  [[ ! -e $mark ]] || xs_fail "$1: a restore is marked"
  local left
  left=$(find "$xs_kit" -name '*.qztmp-*')
  [[ -z $left ]] || xs_fail "$1: temporary files left: $left"
  cmp -s "$xs_kit/kyr.ini" "$xs_work/kyr.now" || xs_fail "$1: the configuration was written"
  if ls "$xs_kit/Data" | grep -qi '\.tmp$'; then xs_fail "$1: a temporary name left in Data: $(ls "$xs_kit/Data")"; fi
}

# File > Save > SDK from the keyboard.
save_sdk() {
  xs_key "$main" alt+f
  xs_key "$main" Down
  xs_key "$main" Right
  xs_key "$main" Return
}

# saved <file>: Storage Info's OK (Return); the state is saved as
# Data/<file>.
saved() {
  exact xs_key "Storage Info" Return
  exact xs_gone "Storage Info"
  for _ in $(seq 100); do
    [[ -e $xs_kit/Data/$1 ]] && break
    sleep 0.1
  done
  [[ -e $xs_kit/Data/$1 ]] || xs_fail "no $1: $(ls "$xs_kit/Data")"
}

# stand_untouched <when>: what every unit of the stand holds is as it was
# ($xs_work/stand.now).
stand_untouched() {
  xs_stand_state "$xs_work/stand.after"
  cmp -s "$xs_work/stand.now" "$xs_work/stand.after" ||
    xs_fail "$1: the stand changed: $(diff "$xs_work/stand.now" "$xs_work/stand.after" | tr '\n' '|')"
}

# started_asking_nothing: fenwoldui started again; its window comes and no
# box with it.
started_asking_nothing() {
  xs_run fenwoldui
  pid=$xs_pid
  xs_window "$main"
  sleep 3
  exact xs_shown "$box" && xs_fail "the next start asked: $(xs_windows | tr '\n' '|')"
  return 0
}

# restored <what>: the kit's configuration is the saved one again and the
# restore has ended (its mark is gone; the stand is written after the kit's
# files).
restored() {
  local i
  for i in $(seq 600); do
    cmp -s "$xs_kit/kyr.ini" "$xs_work/kyr.saved" && [[ ! -e $mark ]] && return 0
    sleep 0.05
  done
  xs_fail "$1 did not bring back the saved configuration"
}

xs_simulated_kit
"$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
mark="$xs_kit/Data/Restoring.ini"
xs_run fenwoldui
pid=$xs_pid
xs_window "$main"
look "$main" FirstPlacement

# ---- File > Save > SDK (enabled once the stand answered), the file name
# typed with its extension
for attempt in 1 2 3 4 5; do
  save_sdk
  exact "$xs_tool" "Storage Info" - --exact --timeout-ms 2000 >/dev/null 2>&1 && break
  xs_key "$main" Escape
  xs_key "$main" Escape
  ((attempt < 5)) || xs_fail "Save never became available"
done
# The file name field by its mnemonic.
for key in alt+f ctrl+a s t a t e 1 period q z s; do exact xs_key "Storage Info" "$key"; done
exact look "Storage Info" StorageInfo
saved state1.QZS
if ls "$xs_kit/Data" | grep -qi '\.qzs\.qzs$'; then xs_fail "the extension was doubled: $(ls "$xs_kit/Data")"; fi
cp "$xs_kit/kyr.ini" "$xs_work/kyr.saved"

# ---- killed while Storage Info waits, then while the restore's question
# is up: nothing written, nothing left, nothing offered next time
cp "$xs_kit/kyr.ini" "$xs_work/kyr.now"
ls "$xs_kit/Data" >"$xs_work/data.before"
save_sdk
killed_while_up "Storage Info"
untouched "killed in Storage Info"
cmp -s <(ls "$xs_kit/Data") "$xs_work/data.before" || xs_fail "killed in Storage Info: Data changed: $(ls "$xs_kit/Data")"
started_asking_nothing
printf '; changed\n' >>"$xs_kit/kyr.ini"
cp "$xs_kit/kyr.ini" "$xs_work/kyr.now"
xs_key "$main" Return
killed_while_up "$box"
untouched "killed at the restore's question"
started_asking_nothing

# ---- Enter on the row restores it after its question
printf '; changed\n' >>"$xs_kit/kyr.ini"
xs_key "$main" Return
exact xs_window "$box"
exact look "$box" RestoreQuestion
exact xs_key "$box" alt+y
restored "Enter on the row"
look "$main" RestoredByEnter

# ---- Edit > Restore by its mnemonic
printf '; changed again\n' >>"$xs_kit/kyr.ini"
xs_key "$main" alt+e
xs_key "$main" r
exact xs_window "$box"
exact xs_key "$box" alt+y
restored "Edit > Restore"

# ---- killed while it restores: the next start offers the restore again
printf '; changed once more\n' >>"$xs_kit/kyr.ini"
xs_key "$main" Return
exact xs_window "$box"
exact xs_key "$box" alt+y
for _ in $(seq 3000); do
  [[ -e $mark ]] && break
  sleep 0.01
done
[[ -e $mark ]] || xs_fail "the restore was never seen in progress"
xs_hang_stand
kill -KILL "$pid"
xs_wait_exit "$pid" 30
kill -CONT "$xs_stand_pid"
[[ -e $mark ]] || xs_fail "the killed restore left no mark"
# What restores killed while they wrote the kit's files leave (their
# writers' locks gone with them), and a file of the user's that only looks so.
for left in .kyr.ini.qztmp-0123456789ab mic/.fluochr.dat.qztmp-00000000abcd Data/.Restoring.ini.qztmp-a1b2c3d4e5f6; do
  printf 'half' >"$xs_kit/$left"
done
printf 'keep' >"$xs_kit/Data/.Restoring.ini.qztmp-mine"
# Killed while it offers the restore again: the mark stays, and the next
# start offers it once more.
xs_run fenwoldui
pid=$xs_pid
killed_while_up "$box"
[[ -e $mark ]] || xs_fail "killed while the restore that did not end was offered: its mark is gone"
xs_run fenwoldui
pid=$xs_pid
exact xs_window "$box" 30000
left=$(find "$xs_kit" -name '*.qztmp-*' ! -name '*.qztmp-mine')
[[ -z $left ]] || xs_fail "the next start left the killed restores' temporary files: $left"
[[ -e $xs_kit/Data/.Restoring.ini.qztmp-mine ]] || xs_fail "the next start removed a file that only looks like a temporary one"
exact look "$box" RestoreInterrupted
exact xs_key "$box" alt+y
for _ in $(seq 200); do
  [[ -e $mark ]] || break
  sleep 0.1
done
[[ ! -e $mark ]] || xs_fail "the restore run again did not end"
restored "The restore run again"
xs_window "$main"
look "$main" RestoredAgain

# ---- a state with a password: killed while its restore asks for it
rm "$xs_kit/Data/.Restoring.ini.qztmp-mine"  # the look-alike has served
save_sdk
for key in alt+p p w alt+o p w alt+f ctrl+a l o c k e d; do exact xs_key "Storage Info" "$key"; done
saved locked.QZS
printf '; changed before the locked one\n' >>"$xs_kit/kyr.ini"
cp "$xs_kit/kyr.ini" "$xs_work/kyr.now"
xs_stand_state "$xs_work/stand.now"
xs_key "$main" Return  # on the row just saved
exact xs_window "$box"
exact xs_key "$box" alt+y
exact xs_window "Password"
exact look "Password" RestorePassword
killed_while_up "Password"
untouched "killed while the restore asked for the password"
stand_untouched "killed while the restore asked for the password"
started_asking_nothing
xs_close "$main"
ends "$pid"

# ---- a state saved from another stand: the same stand type with another
# serial number; killed while the restore asks whether to go on
rm "$xs_kit/Data/locked.QZS"
mkdir -p "$xs_work/another"
sed 's|^Item2=QZKEV2/UPRIGHT$|Item2=QZKEV2/LAB-2|' "$xs_top/simulator/profiles/qzkev2.ini" >"$xs_work/another/qzkev2.ini"
grep -q -x 'Item2=QZKEV2/LAB-2' "$xs_work/another/qzkev2.ini" || xs_fail "the other stand's serial number was not set"
xs_stop_stand
xs_start_stand "$xs_work/another.out" --profile "$xs_work/another/qzkev2.ini" \
  --state "$xs_kit/LOG/qzstandsim.state" --transcript "$xs_work/another.transcript"
xs_stand_state "$xs_work/stand.now"
asked() { grep -c 'host> "70024 2' "$xs_work/another.transcript" || true; }
xs_run fenwoldui
pid=$xs_pid
xs_window "$main"
sleep 3
exact xs_shown "$box" && xs_fail "the start on the other stand asked: $(xs_windows | tr '\n' '|')"
serial_asked=$(asked)
xs_key "$main" Return
exact xs_window "$box"
exact xs_key "$box" alt+y
for _ in $(seq 200); do
  (($(asked) > serial_asked)) && break
  sleep 0.05
done
(($(asked) > serial_asked)) || xs_fail "the restore did not ask the stand for its serial number"
exact xs_window "$box"
exact look "$box" SerialNumberDiffers
killed_while_up "$box"
untouched "killed while the restore asked about the other serial number"
stand_untouched "killed while the restore asked about the other serial number"
started_asking_nothing

# ---- the stand gone: the status bar says why saving and Restore are off
xs_stop_stand
sleep 6
look "$main" StandGone
xs_close "$main"
ends "$pid"
echo "Fenwoldui from the keyboard: saved, restored by Enter and by the menu, a killed restore offered again"
