#!/usr/bin/env bash
# fenwoldui run for real under Xvfb with a window manager on the simulated
# stand, driven from the keyboard only; each window is saved as
# <build>/screenshots/Fenwoldui.Keys.<name>.png with its frame as shown:
#   - the first placement at 1024x768: the whole frame on the screen;
#   - File > Save > SDK with "state1.qzs" typed as the file name (reached
#     by its mnemonic, Alt+F): the saved state is state1.QZS;
#   - Enter on the row: the restore's question, Yes, the kit's files back;
#   - Edit > Restore by its mnemonic: the same;
#   - the program killed while it restores: the next start says so and
#     restores again;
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
  xs_key "$main" alt+f
  xs_key "$main" Down
  xs_key "$main" Right
  xs_key "$main" Return
  exact "$xs_tool" "Storage Info" - --exact --timeout-ms 2000 >/dev/null 2>&1 && break
  xs_key "$main" Escape
  xs_key "$main" Escape
  ((attempt < 5)) || xs_fail "Save never became available"
done
# The file name field by its mnemonic.
for key in alt+f ctrl+a s t a t e 1 period q z s; do exact xs_key "Storage Info" "$key"; done
exact look "Storage Info" StorageInfo
exact xs_key "Storage Info" Return
exact xs_gone "Storage Info"
for _ in $(seq 100); do
  [[ -e $xs_kit/Data/state1.QZS ]] && break
  sleep 0.1
done
[[ -e $xs_kit/Data/state1.QZS ]] || xs_fail "no state1.QZS: $(ls "$xs_kit/Data")"
if ls "$xs_kit/Data" | grep -qi '\.qzs\.qzs$'; then xs_fail "the extension was doubled: $(ls "$xs_kit/Data")"; fi
cp "$xs_kit/kyr.ini" "$xs_work/kyr.saved"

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
xs_run fenwoldui
pid=$xs_pid
exact xs_window "$box" 30000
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

# ---- the stand gone: the status bar says why saving and Restore are off
xs_stop_stand
sleep 6
look "$main" StandGone
xs_close "$main"
ends "$pid"
echo "Fenwoldui from the keyboard: saved, restored by Enter and by the menu, a killed restore offered again"
