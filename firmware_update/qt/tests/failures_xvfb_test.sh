#!/usr/bin/env bash
# Jorvekt run for real under Xvfb with a window manager, where things go
# wrong, driven as a user would; each box is saved as
# <build>/screenshots/Jorvekt.Failures.<box>.png with its frame as shown:
#   - no kit registered: the box says so; nothing is made in the work folder;
#   - a cabinet with a member outside its folder named on the command line:
#     the box under the program's title, status 1, nothing unpacked;
#   - no stand answering: Start says that the connection to the stand
#     failed and what to check;
#   - the stand held in its loader: All starts nothing and says why;
#   - a focus firmware with a record longer than the stand's command line:
#     the failure box says which file, line and why, the title is the file
#     name again, histlog.txt has the reason and the stand's transcript no
#     erase of the focus;
#   - the next update asks whether the settings saved by the failed one are
#     written back; No saves the present ones afresh and the update ends well;
#   - a stand that answers as unit 20 (qzgyk), and an older stand (kem), for
#     which the kit names no firmware download: Start says what the stand
#     is and why it cannot be updated, not that no stand is connected;
#   - the stand switched off while the focus takes its firmware: the failure
#     box and histlog.txt say to switch it on and start the update again,
#     and that the settings saved before are offered then.
#   firmware_update/qt/tests/failures_xvfb_test.sh [build directory]
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../control/qt/tests/xvfb_session.sh
source "$top/control/qt/tests/xvfb_session.sh"
xs_start "${1:-}"
xs_failure_shot=Jorvekt.Failures.Failed
rm -f "$xs_shots"/Jorvekt.Failures.*.png
main="firmware.dld - Orvia Firmware Update"

look() { xs_look "$1" "Jorvekt.Failures.$2.png"; }

# A package for the simulated stand: a newer focus firmware, the settings
# saved and restored around the update.
firmware_package() {
  local dir=$1
  mkdir -p "$dir"
  xs_hex_file "$dir/focus0.hex" "FOCUS V1.50 firmware"
  xs_hex_file "$dir/focussum.hex" "focus sum"
  {
    printf '<firmware version="1.4"><package version="P-9"><configure master-id="70" popup-note="no">'
    printf '<save-and-restore enabled="yes"/></configure>'
    printf '<module name="FOCUS" id="71" version="V1.50" priority="5"><hex-records><bank id="0" file="focus0.hex"/>'
    printf '<checksum file="focussum.hex"/></hex-records></module></package></firmware>'
  } >"$dir/firmware.dld"
}

# Starts the program on the package $1; it asks by itself whether to
# update, Yes, and the start dialog's own choice is started. Its pid in $pid.
update_when_asked() {
  xs_run jorvekt "$1"
  pid=$xs_pid
  xs_window "$main"
  xs_window "Firmware Update Wizard" 60000
  xs_key "Firmware Update Wizard" alt+y
  xs_window "Orvia Microscope Firmware Update"
  xs_key "Orvia Microscope Firmware Update" Return
}

# ends <pid> <status>
ends() {
  xs_wait_exit "$1" 30
  [[ $xs_status == "$2" ]] || xs_fail "jorvekt ended with status $xs_status, not $2"
}

# ---- no kit registered
firmware_package "$xs_work/package"
xs_run jorvekt "$xs_work/package/firmware.dld"
pid=$xs_pid
XS_EXACT=1
xs_window "Orvia Firmware Update"
look "Orvia Firmware Update" NoKit
xs_key "Orvia Firmware Update" Return
xs_window "$main"
xs_close "$main"
ends "$pid" 0
[[ ! -e $xs_work/0 && ! -e $xs_work/LOG ]] || xs_fail "jorvekt made folders without a kit: $(ls "$xs_work")"

# ---- a hostile cabinet named on the command line
xs_simulated_kit
"$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
cp "$top/fuzz/corpus/cabinet_package/hostile_name" "$xs_work/evil.cab"
xs_run jorvekt "$xs_work/evil.cab"
pid=$xs_pid
xs_window "Orvia Firmware Update"
look "Orvia Firmware Update" RefusedCabinet
xs_key "Orvia Firmware Update" Return
ends "$pid" 1
[[ ! -e $xs_work/up.hex ]] || xs_fail "the cabinet wrote outside its folder"

# ---- no stand: Start says the connection to the stand failed
xs_stop_stand
xs_run jorvekt "$xs_work/package/firmware.dld"
pid=$xs_pid
xs_window "$main"
xs_key "$main" ctrl+u
xs_window "Connection to the stand"
look "Connection to the stand" NoStand
xs_key "Connection to the stand" Return
xs_gone "Connection to the stand"
xs_close "$main"
ends "$pid" 0

# ---- the stand held in its loader
xs_start_stand "$xs_work/loader.out" --profile qzkev2 --loader --transcript "$xs_work/loader.transcript"
xs_run jorvekt "$xs_work/package/firmware.dld"
pid=$xs_pid
xs_window "$main"
# The loader's module shows once the stand was read.
for _ in $(seq 150); do
  grep -q '70002' "$xs_work/loader.transcript" 2>/dev/null && break
  sleep 0.2
done
sleep 2
look "$main" Loader
xs_key "$main" ctrl+u
xs_window "Orvia Microscope Firmware Update"
xs_key "Orvia Microscope Firmware Update" alt+a
look "Orvia Microscope Firmware Update" LoaderStartDialog
xs_key "Orvia Microscope Firmware Update" Return
xs_window "Orvia Firmware Update"
look "Orvia Firmware Update" LoaderNothingStarted
xs_key "Orvia Firmware Update" Return
xs_gone "Orvia Firmware Update"
xs_close "$main"
ends "$pid" 0
if grep -q '7[0-9]009' "$xs_work/loader.transcript"; then xs_fail "a bank was selected in the loader"; fi

# ---- a record longer than the stand's command line
xs_simulated_kit
long=$(printf 'f%.0s' $(seq 200))
xs_hex_file "$xs_work/package/focus0.hex" "FOCUS V1.50 firmware" "$long"
transcript="$xs_kit/LOG/qzstandsim.transcript"
update_when_asked "$xs_work/package/firmware.dld"
xs_window "Orvia Firmware Update" 60000
look "Orvia Firmware Update" RecordTooLong
xs_key "Orvia Firmware Update" Return
xs_gone "Orvia Firmware Update"
xs_window "$main" 30000
look "$main" AfterTheFailure
grep -q 'update failed: FOCUS: nothing was sent' "$xs_work/histlog.txt" ||
  xs_fail "histlog.txt does not say why: $(tail -n 3 "$xs_work/histlog.txt" 2>/dev/null)"
grep -q -F 'focus0.hex", line 2: the record line has 411 characters' "$xs_work/histlog.txt" ||
  xs_fail "histlog.txt does not name the file and line"
if grep -q '71009 0 1' "$transcript"; then xs_fail "the focus bank was erased"; fi

# ---- the next update: the saved settings named, a fresh backup chosen
xs_hex_file "$xs_work/package/focus0.hex" "FOCUS V1.50 firmware"
xs_key "$main" ctrl+u
xs_window "Orvia Microscope Firmware Update"
xs_key "Orvia Microscope Firmware Update" Return
xs_window "Orvia Firmware Update"
look "Orvia Firmware Update" ReuseQuestion
xs_key "Orvia Firmware Update" alt+n
xs_window "Orvia Firmware Update" 120000
look "Orvia Firmware Update" Finished
xs_key "Orvia Firmware Update" Return
xs_gone "Orvia Firmware Update"
xs_window "$main" 30000
xs_close "$main"
ends "$pid" 0
grep -q '71009 0 1' "$transcript" || xs_fail "the focus was not updated"
ls "$xs_kit"/Data/*"(1).QZS" >/dev/null 2>&1 || ls -R "$xs_kit" | grep -q '(1).QZS' ||
  xs_fail "no fresh backup of the present settings"
# ---- stands that answer and cannot be updated: Start says why
for stand in qzgyk kem; do
  xs_stop_stand
  rm -rf "$xs_work/simulated-kit"
  xs_simulated_kit "$stand"
  xs_run jorvekt "$xs_work/package/firmware.dld"
  pid=$xs_pid
  xs_window "$main"
  sleep 3  # the stand polled
  xs_key "$main" ctrl+u
  xs_window "Orvia Firmware Update"
  xs_shown "Connection to the stand" && xs_fail "$stand: called no stand connected"
  look "Orvia Firmware Update" "NotUpdatable.$stand"
  xs_key "Orvia Firmware Update" Return
  xs_gone "Orvia Firmware Update"
  xs_close "$main"
  ends "$pid" 0
done
xs_stop_stand
rm -rf "$xs_work/simulated-kit"
xs_simulated_kit
"$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
transcript="$xs_kit/LOG/qzstandsim.transcript"

# ---- the stand switched off while the focus takes its firmware (its line
# fails: port error). The stand falls silent after the focus's 30th record
# line, so the update is caught in the middle of the focus however fast the
# lines go; then it is switched off.
xs_stop_stand
mkdir -p "$xs_work/hangs"
{ cat "$top/simulator/profiles/qzkev2.ini"; printf '\n[Unit71]\nFirmwareHangAfter=30\n'; } >"$xs_work/hangs/qzkev2.ini"
xs_start_stand "$xs_work/hangs.out" --profile "$xs_work/hangs/qzkev2.ini" --transcript "$xs_work/hangs.transcript"
transcript="$xs_work/hangs.transcript"
dir="$xs_work/package2"
mkdir -p "$dir"
code=()
for i in $(seq 100); do code+=("focus code $i"); done
xs_hex_file "$dir/focus0.hex" "FOCUS V1.60 firmware" "${code[@]}"
xs_hex_file "$dir/focussum.hex" "focus sum"
sed 's/V1\.50/V1.60/' "$xs_work/package/firmware.dld" >"$dir/firmware.dld"
update_when_asked "$dir/firmware.dld"
for _ in $(seq 1200); do
  (($(grep -c 'host> "71010 ' "$transcript" 2>/dev/null || true) >= 30)) && break
  sleep 0.05
done
(($(grep -c 'host> "71010 ' "$transcript" 2>/dev/null || true) >= 30)) ||
  xs_fail "the focus never took 30 record lines"
xs_stop_stand
xs_window "Orvia Firmware Update" 120000
look "Orvia Firmware Update" SwitchedOff
next=$(grep 'update next step: ' "$xs_work/histlog.txt" | tail -n 1)
[[ $next == *"Switch the microscope on and check its cable and port, then start the update again"* ]] ||
  xs_fail "histlog.txt does not say what to do next: $(tail -n 3 "$xs_work/histlog.txt")"
[[ $next == *"the settings saved before this update are offered to be written back ($xs_kit/Data/"*".QZS)."* ]] ||
  xs_fail "histlog.txt does not name the saved settings: $next"
grep -q 'update failed: FOCUS: line .* of focus0.hex was not accepted after 20 tries: the stand stopped answering' \
  "$xs_work/histlog.txt" || xs_fail "histlog.txt does not say that the stand stopped answering"
xs_key "Orvia Firmware Update" Return
xs_gone "Orvia Firmware Update"
xs_close "$main"
ends "$pid" 0
echo "Jorvekt failures: every box looked at, inside the screen"
