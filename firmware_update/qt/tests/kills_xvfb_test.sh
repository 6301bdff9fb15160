#!/usr/bin/env bash
# Jorvekt run for real under Xvfb with a window manager on the simulated
# stand and killed (SIGKILL) at each step of an update that saves the
# stand's settings first and writes them back last; then run again. What the
# killed run did is on disk (the journal, the history log), and the next
# update offers the backup that was not written back, or none once it was:
#   - killed once the backup was saved;
#   - killed once the master module's firmware was accepted;
#   - killed while the focus took its firmware;
#   - killed once the settings were written back;
#   - killed while it wrote the settings back: the next start says so and
#     writes them again;
#   - the stand in its loader, killed once the master took its firmware:
#     no backup was taken there, the next run saves the started stand's;
#   - three modules, killed once the last one took its firmware and before
#     the settings were written back: every module is current, and the next
#     start offers to write the saved settings back, alone; the stand holds
#     the lab's focus settings again and took no firmware;
#   - killed while each of its questions is up (whether to update, the start
#     dialog, the backup offered to be written back, whether to load a module
#     that is up to date, the restore that did not end, the settings to be
#     written back alone) and while it says that the window cannot close
#     during the update: the next start asks the same, with nothing written
#     meanwhile;
#   - a reply of the stand garbled, so that the settings cannot be saved:
#     killed, and then ended by SIGTERM, while it asks whether to update
#     without them: nothing was loaded, nothing is left beside the package or
#     in the temporary folder, no backup is offered, and the next start
#     offers the update again.
# The boxes of the next runs are saved as
# <build>/screenshots/Jorvekt.Kills.<box>.png.
# With "sweep" it runs instead an update of three modules killed after each
# step its journal records (sweep_step), as Jorvekt.KillSweep.<step>.png.
#   firmware_update/qt/tests/kills_xvfb_test.sh [build directory] [sweep]
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../control/qt/tests/xvfb_session.sh
source "$top/control/qt/tests/xvfb_session.sh"
xs_start "${1:-}"
xs_failure_shot=Jorvekt.Kills.Failed
rm -f "$xs_shots"/Jorvekt.Kills.*.png
main="firmware.dld - Orvia Firmware Update"
box="Orvia Firmware Update"
journal_lines="$xs_build/test-fixtures/jorvekt_journal_lines"
XS_EXACT=1
# The temporary folder of the test's own, empty after every end of the
# program (and the runtime folder apart from it).
export TMPDIR="$xs_work/tmp" XDG_RUNTIME_DIR="$xs_work/runtime"
mkdir -p "$TMPDIR"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# The master and the focus newer than the stand's, the settings saved
# before and written back after; with "loader" the master also under the
# name its loader gives.
firmware_package() {
  local dir="$xs_work/package"
  mkdir -p "$dir"
  xs_hex_file "$dir/stand0.hex" "QZKEV2 V4.00 master" "master code"
  xs_hex_file "$dir/standsum.hex" "master sum"
  # More records than the stand that hangs takes (see fresh_kit).
  local code=() i
  for i in $(seq 100); do code+=("focus code $i"); done
  xs_hex_file "$dir/focus0.hex" "FOCUS V1.50 firmware" "${code[@]}"
  xs_hex_file "$dir/focussum.hex" "focus sum"
  {
    printf '<firmware version="1.4"><package version="P-9"><configure master-id="70" popup-note="no">'
    printf '<save-and-restore enabled="yes"/></configure>'
    [[ ${1:-} == loader ]] &&
      printf '<aliases><alias-module id="70" name="BIOS" alias="QZKEV2" type="boot"/></aliases>'
    printf '<module name="QZKEV2" id="70" version="V4.00" priority="1"><hex-records>'
    printf '<bank id="0" file="stand0.hex"/><checksum file="standsum.hex"/></hex-records></module>'
    printf '<module name="FOCUS" id="71" version="V1.50" priority="5"><hex-records>'
    printf '<bank id="0" file="focus0.hex"/><checksum file="focussum.hex"/></hex-records></module>'
    printf '</package></firmware>'
  } >"$dir/firmware.dld"
}

journal() { "$journal_lines" "$xs_kit/LOG/jorvekt.lbo" 2>/dev/null || true; }
# count <ERE>: journal lines that match.
count() { journal | grep -c -E -- "$1" || true; }
# wait_journal <ERE> <count>: until the journal on disk has that many lines
# that match.
wait_journal() {
  local i
  for i in $(seq 6000); do
    (($(count "$1") >= $2)) && return 0
    sleep 0.02
  done
  xs_fail "the journal never had $2 lines matching $1: $(journal | tr '\n' '|')"
}

# The stand started again (its state afresh) in the kit, with the given
# qzstandsim arguments after --port COM1.
restart_stand() {
  xs_stop_stand
  xs_start_stand "$xs_work/stand.out" "$@"
}

# A fresh kit on a fresh stand: with "loader" the stand in its loader; with
# "hangs" a stand that falls silent after the focus's 50th record line, so
# the update is caught while the focus takes its firmware however late the
# kill comes (the program tries each line for long); with "garbled" a stand
# whose first answer to 73033 is garbled.
fresh_kit() {
  [[ -n ${xs_stand_pid:-} ]] && xs_stop_stand
  rm -rf "$xs_work/simulated-kit"
  xs_simulated_kit
  "$xs_build/bin/qzregsvr" "$xs_build/bin/Fenwold.so" >/dev/null
  case ${1:-} in
    loader) restart_stand --profile qzkev2 --loader --transcript "$xs_work/loader.transcript" ;;
    # Its first answer to the stage Y speed (73033) garbled: the settings
    # cannot be saved before the update.
    garbled)
      rm -f "$xs_work/garbled.transcript"
      restart_stand --profile qzkev2 --garble-reply 73033 --transcript "$xs_work/garbled.transcript"
      ;;
    hangs)
      mkdir -p "$xs_work/hangs"
      { cat "$xs_top/simulator/profiles/qzkev2.ini"; printf '\n[Unit71]\nFirmwareHangAfter=50\n'; } \
        >"$xs_work/hangs/qzkev2.ini"
      restart_stand --profile "$xs_work/hangs/qzkev2.ini" --transcript "$xs_work/hangs.transcript"
      ;;
  esac
}

# The master, the focus and the lamp newer than the stand's, the settings
# saved before and written back after; prints the package's folder.
three_module_package() {
  local dir="$xs_work/package3" code=() i
  mkdir -p "$dir"
  # Enough records that a kill once a module started finds it downloading.
  for i in $(seq 400); do code+=("code $i"); done
  xs_hex_file "$dir/stand0.hex" "QZKEV2 V4.00 master" "${code[@]}"
  xs_hex_file "$dir/standsum.hex" "master sum"
  xs_hex_file "$dir/focus0.hex" "FOCUS V1.50 firmware" "${code[@]}"
  xs_hex_file "$dir/focussum.hex" "focus sum"
  xs_hex_file "$dir/lamp0.hex" "LAMP V1.50 firmware" "${code[@]}"
  xs_hex_file "$dir/lampsum.hex" "lamp sum"
  {
    printf '<firmware version="1.4"><package version="P-9"><configure master-id="70" popup-note="no">'
    printf '<save-and-restore enabled="yes"/></configure>'
    local m name id version priority stem
    for m in "QZKEV2 70 V4.00 1 stand" "FOCUS 71 V1.50 5 focus" "LAMP 77 V1.50 6 lamp"; do
      read -r name id version priority stem <<<"$m"
      printf '<module name="%s" id="%s" version="%s" priority="%s"><hex-records>' "$name" "$id" "$version" "$priority"
      printf '<bank id="0" file="%s0.hex"/><checksum file="%ssum.hex"/></hex-records></module>' "$stem" "$stem"
    done
    printf '</package></firmware>'
  } >"$dir/firmware.dld"
  echo "$dir"
}

# focus <key>: what the stand's focus holds now.
focus() {
  xs_stand_state "$xs_work/focus.state"
  awk -F= -v key="$1" '/^\[/{unit=$0} unit=="[Unit71]" && $1==key {print $2}' "$xs_work/focus.state"
}

# The lab's focus settings (ramp 2, speed 40000; new firmware starts with 5
# and 100000), set on the stand's line (its answers read off).
set_lab_focus() {
  exec 7<>"$QZ_COMPORT_1"
  stty -F "$QZ_COMPORT_1" raw -echo
  printf '71030 2\r71032 40000\r' >&7
  timeout 1 cat <&7 >/dev/null || true
  exec 7>&-
  [[ $(focus ramp) == 2 && $(focus speed) == 40000 ]] ||
    xs_fail "the focus settings were not set: $(focus ramp) $(focus speed)"
}

# Starts the program (on $1, default the package); it asks by itself, and
# the out-of-date modules are chosen in the start dialog.
start_update() {
  xs_run jorvekt "${1:-$xs_work/package/firmware.dld}"
  pid=$xs_pid
  xs_window "$main"
  xs_window "Firmware Update Wizard" 60000
  xs_key "Firmware Update Wizard" alt+y
  xs_window "Orvia Microscope Firmware Update"
  xs_key "Orvia Microscope Firmware Update" alt+o
  xs_key "Orvia Microscope Firmware Update" Return
}

# kill_at <ERE> <count>: the program killed once the journal has that many
# lines that match (the stand held meanwhile, so the update goes no
# further); what it did is on disk.
kill_at() {
  wait_journal "$1" "$2"
  xs_hang_stand
  kill -KILL "$pid"
  xs_wait_exit "$pid" 30
  kill -CONT "$xs_stand_pid"
  grep -q 'kyrByPass:' "$xs_work/histlog.txt" || xs_fail "the killed run left no history"
}

# killed_while_up <title>: the program killed (kill -9) while the box or
# dialog titled so is up; what it asks next time is on disk as before.
killed_while_up() {
  xs_window "$1" 60000
  local journal_before
  journal_before=$(journal)
  kill -KILL "$pid"
  xs_wait_exit "$pid" 30
  [[ $(journal) == "$journal_before" ]] || xs_fail "killed while \"$1\" was up: the journal changed"
}

# The update's closing box looked at ($1 names its picture) and closed,
# then the program.
close_after_update() {
  xs_window "$box" 120000
  xs_look "$box" "Jorvekt.Kills.$1.png"
  xs_key "$box" Return
  xs_gone "$box"
  xs_close "$main"
  xs_wait_exit "$pid" 30
}

# The journal's lines from the update after the first $1 ones on.
journal_since() { journal | awk -v n="$1" '/^100 /{k++} k>n'; }

# The next run's update: the earlier backup is offered and written back.
offered_and_written_back() {
  local shot=$1 saved=$2 started ended
  started=$(count '^100 ')
  ended=$(count '^199 ')
  start_update
  xs_window "$box"
  (($(count '^100 ') == started)) || xs_fail "the update started without asking about $saved"
  xs_look "$box" "Jorvekt.Kills.$shot.png"
  xs_key "$box" alt+y
  xs_gone "$box"
  wait_journal '^199 ' "$((ended + 1))"
  close_after_update "$shot.Finished"
  local after
  after=$(journal_since "$started")
  grep -q -x -F "105 $saved" <<<"$after" || xs_fail "the offered backup was not written back: $after"
  if grep -q '^102 ' <<<"$after"; then xs_fail "a fresh backup was saved over the offered one: $after"; fi
  [[ $(tail -n 1 <<<"$after") == "199 =1" ]] || xs_fail "the update did not end well: $after"
}

saved_file() { journal | sed -n 's/^102 //p' | tail -n 1; }

# sweep_step <ERE> <count> <name>: an update of the three modules killed
# once the journal has that many lines that match; what the journal holds
# then decides what the next start must do: while a module is out of date
# it offers the update (with the backup, when one was saved, written back
# after it); with every module current and the backup never written back,
# it offers to write it back alone, without firmware; with the backup
# written back it asks nothing. After that the stand holds the lab's focus
# settings, and a start after that asks nothing.
sweep_step() {
  local name=$3 left modules saved written ended before after
  fresh_kit
  set_lab_focus
  start_update "$dir/firmware.dld"
  kill_at "$1" "$2"
  left=$(journal_since 0)
  modules=$(grep -c -x '119 =1' <<<"$left" || true)
  saved=$(sed -n 's/^102 //p' <<<"$left" | tail -n 1)
  written=$(grep -c '^105 ' <<<"$left" || true)
  ended=$(count '^199 ')
  echo "killed after $name: $(tr '\n' '|' <<<"$left")"
  transcript="$xs_kit/LOG/qzstandsim.transcript"
  before=$(wc -l <"$transcript")
  xs_run jorvekt "$dir/firmware.dld"
  pid=$xs_pid
  xs_window "$main"
  if ((modules < 3)); then
    xs_window "Firmware Update Wizard" 60000
    xs_key "Firmware Update Wizard" alt+y
    xs_window "Orvia Microscope Firmware Update"
    xs_key "Orvia Microscope Firmware Update" alt+o
    xs_key "Orvia Microscope Firmware Update" Return
    if [[ -n $saved ]]; then
      xs_window "$box"
      (($(count '^100 ') == 1)) || xs_fail "after $name: the update started without offering $saved"
      xs_look "$box" "Jorvekt.KillSweep.$name.Offered.png"
      xs_key "$box" alt+y
      xs_gone "$box"
    fi
    wait_journal '^199 ' "$((ended + 1))"
    xs_window "$box" 120000
    xs_look "$box" "Jorvekt.KillSweep.$name.Finished.png"
    xs_key "$box" Return
    xs_gone "$box"
    xs_close "$main"
    xs_wait_exit "$pid" 30
    after=$(journal_since 1)
    if [[ -n $saved ]]; then
      grep -q -x -F "105 $saved" <<<"$after" || xs_fail "after $name: the offered backup was not written back: $after"
      if grep -q '^102 ' <<<"$after"; then xs_fail "after $name: a fresh backup was saved over the offered one"; fi
    else
      grep -q '^102 ' <<<"$after" || xs_fail "after $name: the next update saved no backup: $after"
    fi
    [[ $(tail -n 1 <<<"$after") == "199 =1" ]] || xs_fail "after $name: the next update did not end well: $after"
  elif ((written == 0)); then
    xs_window "$box" 60000
    xs_shown "Firmware Update Wizard" && xs_fail "after $name: an update was offered with every module current"
    xs_look "$box" "Jorvekt.KillSweep.$name.WriteBackOffered.png"
    xs_key "$box" alt+y
    wait_journal "^105 " 1
    xs_window "$box" 60000
    xs_key "$box" Return
    xs_gone "$box"
    xs_close "$main"
    xs_wait_exit "$pid" 30
    if tail -n +"$((before + 1))" "$transcript" | grep -E 'host> "7[0-9]0(09|10|11|18) '; then
      xs_fail "after $name: firmware was sent with the write-back"
    fi
  else
    sleep 4  # the stand read: every module current, the backup written back
    xs_shown "$box" && xs_fail "after $name: something was offered: $(xs_windows | tr '\n' '|')"
    xs_shown "Firmware Update Wizard" && xs_fail "after $name: an update was offered"
    xs_close "$main"
    xs_wait_exit "$pid" 30
  fi
  [[ $(focus ramp) == 2 && $(focus speed) == 40000 ]] ||
    xs_fail "after $name: the lab's focus settings are not the stand's: $(focus ramp) $(focus speed)"
  xs_run jorvekt "$dir/firmware.dld"
  pid=$xs_pid
  xs_window "$main"
  sleep 4
  xs_shown "$box" && xs_fail "after $name: the start after that offered something"
  xs_shown "Firmware Update Wizard" && xs_fail "after $name: the start after that offered an update"
  xs_close "$main"
  xs_wait_exit "$pid" 30
}

if [[ ${2:-} == sweep ]]; then
  xs_failure_shot=Jorvekt.KillSweep.Failed
  rm -f "$xs_shots"/Jorvekt.KillSweep.*.png
  dir=$(three_module_package)
  sweep_step '^100 ' 1 Started
  sweep_step '^1 DLD ' 1 PackageVersion
  sweep_step '^102 ' 1 Saved
  sweep_step '^110 QZKEV2 ' 1 MasterStarted
  sweep_step '^119 =1' 1 MasterDone
  sweep_step '^110 FOCUS ' 1 FocusStarted
  sweep_step '^119 =1' 2 FocusDone
  sweep_step '^110 LAMP ' 1 LampStarted
  sweep_step '^119 =1' 3 LampDone
  sweep_step '^105 ' 1 WrittenBack
  sweep_step '^199 ' 1 Ended
  echo "Jorvekt kill sweep: every next start offered what was left undone"
  exit 0
fi

firmware_package
# ---- killed at each step before the settings were written back
for step in saved accepted flashing; do
  if [[ $step == flashing ]]; then fresh_kit hangs; else fresh_kit; fi
  start_update
  case $step in
    saved) kill_at '^102 ' 1 ;;
    accepted) kill_at '^119 =1' 1 ;;
    flashing)
      # Killed while it says that the window cannot close during the update.
      wait_journal '^110 FOCUS' 1
      # Its close box asked (the window stays).
      "$xs_tool" "updating " - --close --timeout-ms 1500 >/dev/null 2>&1 || true
      xs_window "$box"
      xs_look "$box" Jorvekt.Kills.CannotClose.png
      kill_at '^110 FOCUS' 1
      (($(count '^119 ') == 1)) || xs_fail "killed while the focus flashed: the focus had ended: $(journal | tr '\n' '|')"
      restart_stand --profile qzkev2 --transcript "$xs_work/after-hang.transcript"
      ;;
  esac
  saved=$(saved_file)
  [[ -n $saved ]] || xs_fail "killed at $step: no backup in the journal"
  case $step in
    saved)
      # Killed while the backup is offered: the next start offers it again.
      start_update
      killed_while_up "$box"
      ;;
    accepted)
      # Killed while it asks whether to update, then in the start dialog.
      xs_run jorvekt "$xs_work/package/firmware.dld"
      pid=$xs_pid
      killed_while_up "Firmware Update Wizard"
      xs_run jorvekt "$xs_work/package/firmware.dld"
      pid=$xs_pid
      xs_window "Firmware Update Wizard" 60000
      xs_key "Firmware Update Wizard" alt+y
      killed_while_up "Orvia Microscope Firmware Update"
      ;;
  esac
  offered_and_written_back "Offered.$step" "$saved"
done

# ---- killed once the settings were written back: nothing is offered, the
# next update saves the present settings afresh
fresh_kit
start_update
kill_at '^105 ' 1
started=$(count '^100 ')
ended=$(count '^199 ')
# All modules chosen, every one up to date: each is asked about.
update_all() {
  xs_run jorvekt "$xs_work/package/firmware.dld"
  pid=$xs_pid
  xs_window "$main"
  sleep 3  # the stand read: every module up to date, nothing asked
  xs_key "$main" ctrl+u
  xs_window "Orvia Microscope Firmware Update"
  xs_key "Orvia Microscope Firmware Update" alt+a
  xs_key "Orvia Microscope Firmware Update" Return
}
# Killed while it asks whether to load the first of them.
update_all
killed_while_up "$box"
(($(count '^100 ') == started)) || xs_fail "killed at the question about an up-to-date module: an update started"
update_all
for module in QZKEV2 FOCUS; do  # "... is up to date ... CONTINUE?"
  xs_window "$box"
  (($(count '^100 ') == started)) || xs_fail "the update started before the question about $module"
  xs_key "$box" alt+y
  sleep 1  # the next question comes under the same title
done
wait_journal '^100 ' "$((started + 1))"
wait_journal '^199 ' "$((ended + 1))"
close_after_update AfterTheWriteBack
after=$(journal_since "$started")
grep -q '^102 .*(1)\.QZS$' <<<"$after" || xs_fail "no fresh backup after the written-back one: $after"

# ---- killed while it wrote the settings back: the next start offers to
# write them again
fresh_kit
start_update
mark="$xs_kit/Data/Restoring.ini"
wait_journal '^119 =1' 2
for _ in $(seq 12000); do
  [[ -e $mark ]] && break
  sleep 0.005
done
[[ -e $mark ]] || xs_fail "the restore was never seen in progress"
xs_hang_stand
kill -KILL "$pid"
xs_wait_exit "$pid" 30
kill -CONT "$xs_stand_pid"
saved=$(saved_file)
started=$(count '^105 ')
xs_run jorvekt "$xs_work/package/firmware.dld"
pid=$xs_pid
# Killed while it asks: the mark stays, and the next start asks again.
killed_while_up "$box"
[[ -e $mark ]] || xs_fail "killed while the restore that did not end was offered: its mark is gone"
xs_run jorvekt "$xs_work/package/firmware.dld"
pid=$xs_pid
xs_window "$box" 60000
xs_look "$box" Jorvekt.Kills.RestoreInterrupted.png
xs_key "$box" alt+y
wait_journal "^105 " "$((started + 1))"
xs_window "$box" 60000
xs_look "$box" Jorvekt.Kills.WrittenAgain.png
xs_key "$box" Return
xs_gone "$box"
xs_close "$main"
xs_wait_exit "$pid" 30
[[ $(journal | tail -n 1) == "105 $saved" ]] || xs_fail "the settings were not written again: $(journal | tail -n 3)"
[[ ! -e $mark ]] || xs_fail "the restore is still marked as running"

# ---- the settings cannot be saved (the stand's answer to 73033 garbled):
# killed while the update asks whether to go on without them, then the next
# start; and SIGTERM while it asks
# loaded_nothing <when>: no firmware command reached the stand, no module
# was begun, and nothing of the run is left beside the package, in the
# temporary folder or in the kit.
loaded_nothing() {
  if grep -E 'host> "(7[0-9]0(08|09|10|11|18|99)|71020)' "$xs_work/garbled.transcript"; then
    xs_fail "$1: firmware commands were sent"
  fi
  if journal | grep -E '^(102|110|119) '; then xs_fail "$1: a backup or a module is journalled"; fi
  [[ $(cd "$xs_work/package" && ls -A) == "$package_files" ]] ||
    xs_fail "$1: the package folder changed: $(cd "$xs_work/package" && ls -A | tr '\n' ' ')"
  [[ -z $(ls -A "$TMPDIR") ]] || xs_fail "$1: left in the temporary folder: $(ls -A "$TMPDIR")"
  [[ -z $(ls -A "$xs_kit/Data" 2>/dev/null) ]] || xs_fail "$1: a backup was written: $(ls -A "$xs_kit/Data")"
  local left
  left=$(find "$xs_kit" -name '*.qztmp-*')
  [[ -z $left ]] || xs_fail "$1: temporary files left in the kit: $left"
}
# asked_without_settings: the update started, the settings could not be
# saved, and the question is up ($journal_asked: the journal then).
asked_without_settings() {
  start_update
  wait_journal '^2 Microscope is not saved!' 1
  xs_window "$box" 60000
  journal_asked=$(journal)
  [[ $(tail -n 1 <<<"$journal_asked") == "2 Microscope is not saved!" ]] ||
    xs_fail "the question came after more than the failed save: $(tr '\n' '|' <<<"$journal_asked")"
}
package_files=$(cd "$xs_work/package" && ls -A)

fresh_kit garbled
asked_without_settings
xs_look "$box" Jorvekt.Kills.WithoutSettings.png
killed_while_up "$box"
loaded_nothing "killed while it asked about the settings"
# The next start offers the update again; the stand's answers are whole
# now, so its settings are saved, and no backup is offered before that.
started=$(count '^100 ')
ended=$(count '^199 ')
start_update
for _ in $(seq 3000); do
  (($(count '^100 ') > started)) && break
  xs_shown "$box" && xs_fail "after the kill at the question: a box came before the update started: a backup offered?"
  sleep 0.02
done
wait_journal '^199 ' "$((ended + 1))"
close_after_update AfterTheQuestionKilled
after=$(journal_since "$started")
grep -q '^102 ' <<<"$after" || xs_fail "the next update saved no backup: $after"
grep -q -x '2 Microscope is not saved!' <<<"$after" && xs_fail "the next update did not save the settings: $after"
[[ $(tail -n 1 <<<"$after") == "199 =1" ]] || xs_fail "the next update did not end well: $after"

# SIGTERM while it asks: the question stays (the update neither goes on nor
# is dropped unasked); No, the default, loads nothing, and once its closing
# box is read the program ends by itself.
fresh_kit garbled
asked_without_settings
kill -TERM "$pid"
sleep 2
xs_alive "$pid" || xs_fail "SIGTERM while it asked ended the program without an answer"
xs_shown "$box" || xs_fail "SIGTERM while it asked took the question away"
[[ $(journal) == "$journal_asked" ]] || xs_fail "SIGTERM while it asked: the journal changed"
loaded_nothing "SIGTERM while it asked"
xs_key "$box" Return
wait_journal '^199 ' 1
[[ $(journal | tail -n 1) == "199 =0" ]] || xs_fail "No to the question: the update ended $(journal | tail -n 1)"
xs_window "$box"
sleep 1.5  # the ended update leaves the program closing
xs_shown "$box" || xs_fail "SIGTERM: the window closed with the update's closing box"
xs_look "$box" Jorvekt.Kills.WithoutSettings.NothingLoaded.png
xs_key "$box" Return
xs_wait_exit "$pid" 30
[[ $xs_status == 0 ]] || xs_fail "SIGTERM: jorvekt ended with status $xs_status"
loaded_nothing "SIGTERM, No"
xs_run jorvekt "$xs_work/package/firmware.dld"
pid=$xs_pid
xs_window "Firmware Update Wizard" 60000
xs_key "Firmware Update Wizard" alt+n
xs_close "$main"
xs_wait_exit "$pid" 30
loaded_nothing "the start after the SIGTERM"

# ---- the stand in its loader: no backup taken there; killed once the
# master took its firmware, the next run saves the started stand's
firmware_package loader
fresh_kit loader
start_update
kill_at '^119 =1' 1
journal | grep -q -x '2 Microscope is not saved!' || xs_fail "the loader run claims a backup: $(journal | tr '\n' '|')"
[[ -z $(ls "$xs_kit/Data" 2>/dev/null) ]] || xs_fail "a backup of the loader was saved: $(ls "$xs_kit/Data")"
started=$(count '^100 ')
ended=$(count '^199 ')
start_update
wait_journal '^199 ' "$((ended + 1))"
close_after_update AfterTheLoader
after=$(journal_since "$started")
grep -q '^102 ' <<<"$after" || xs_fail "the started stand's settings were not saved: $after"
[[ $(tail -n 1 <<<"$after") == "199 =1" ]] || xs_fail "the update after the loader did not end well: $after"

# ---- three modules, killed once the last took its firmware: the next start
# offers the saved settings alone
dir=$(three_module_package)
fresh_kit
set_lab_focus
start_update "$dir/firmware.dld"
kill_at '^119 =1' 3
saved=$(saved_file)
[[ -n $saved ]] || xs_fail "no backup in the journal"
if journal | grep -q '^10[45] '; then xs_fail "the settings were written back before the kill: $(journal | tr '\n' '|')"; fi
[[ $(focus ramp) == 5 && $(focus speed) == 100000 ]] ||
  xs_fail "the new focus firmware did not start afresh: $(focus ramp) $(focus speed)"
transcript="$xs_kit/LOG/qzstandsim.transcript"
before=$(wc -l <"$transcript")
xs_run jorvekt "$dir/firmware.dld"
pid=$xs_pid
xs_window "$main"
# Killed while it offers to write them back: the next start offers it again.
killed_while_up "$box"
xs_run jorvekt "$dir/firmware.dld"
pid=$xs_pid
xs_window "$main"
xs_window "$box" 60000
xs_look "$box" Jorvekt.Kills.WriteBackOffered.png
xs_shown "Firmware Update Wizard" && xs_fail "an update was offered with every module current"
xs_key "$box" alt+y
wait_journal "^105 " 1
xs_window "$box" 60000
xs_look "$box" Jorvekt.Kills.WrittenBack.png
xs_key "$box" Return
xs_gone "$box"
xs_close "$main"
xs_wait_exit "$pid" 30
[[ $(journal | tail -n 2 | head -n 1) == "104 File restored!" && $(journal | tail -n 1) == "105 $saved" ]] ||
  xs_fail "the saved settings were not journalled as written back: $(journal | tail -n 3 | tr '\n' '|')"
if tail -n +"$((before + 1))" "$transcript" | grep -E 'host> "7[0-9]0(09|10|11|18) '; then
  xs_fail "firmware was sent with the write-back"
fi
[[ $(focus ramp) == 2 && $(focus speed) == 40000 ]] ||
  xs_fail "the lab's focus settings are not back: $(focus ramp) $(focus speed)"

echo "Jorvekt kills: every next run offered the right backup"
