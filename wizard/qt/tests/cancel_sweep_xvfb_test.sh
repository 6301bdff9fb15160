#!/usr/bin/env bash
# Sundrell under Xvfb with the window manager, driven by the keyboard as a
# user would (the harness control/qt/tests/xvfb_session.sh):
#   cancel_sweep_xvfb_test.sh <stand|demo> [build directory]
# The wizard started with /AUTO on the kit of the stand (simulator/
# simulated_kit.sh; "demo": a copy of the demo kit). Return on the first
# page goes on to the second (the stand gets no reset command). Then on
# every page the key Down moves the control the focus starts on (a list's
# entry, a radio button) and Return goes on, to the last page; Escape, Yes
# to the restore question, Continue and OK (a run of the last page alone
# asks nothing). Every file of the kit and what
# the stand keeps are then as they were before the start (kit files by
# diff, the stand by the simulator's state), and no other box came. Every
# page's title is shown whole.
set -euo pipefail
stand=${1:?usage: cancel_sweep_xvfb_test.sh <stand|demo> [build directory]}
# shellcheck source=../../../control/qt/tests/xvfb_session.sh
source "$(dirname "$0")/../../../control/qt/tests/xvfb_session.sh"
xs_start "${2:-}"
xs_failure_shot="Sundrell.CancelSweep.$stand.Failed"

if [[ $stand == demo ]]; then xs_demo_kit; else xs_simulated_kit "$stand"; fi
before="$xs_work/kit-before"
cp -r "$xs_kit" "$before"
if [[ $stand != demo ]]; then xs_stand_state "$xs_work/before.state"; fi

# shellcheck source=wizard_pages.sh
source "$(dirname "$0")/wizard_pages.sh"

xs_run sundrell /AUTO
pid=$xs_pid
XS_EXACT=1
page_shown() { xs_title_fits "$1"; }
page_left() {
  case $2 in
    "Reset to Factory Settings" | "SETUP interrupted" | "Restore Original Settings")
      xs_fail "\"$2\" came after Return on \"$1\"" ;;
  esac
  if ((pages == 1)) && [[ $stand != demo ]] &&
    grep -q -E '"(71018|76018|78018)\\r"' "$xs_kit/LOG/qzstandsim.transcript"; then
    xs_fail "Return on the first page reset the stand"
  fi
}
walk_pages
xs_look "$title" "Sundrell.CancelSweep.$stand.LastPage.png"
xs_key "$title" Escape
# A run that wrote nothing (a stand with the last page alone) asks nothing.
if "$xs_tool" "SETUP interrupted" - --exact --timeout-ms 10000 >/dev/null 2>&1; then
  xs_key "SETUP interrupted" alt+y
  xs_window "Restore Original Settings"
  xs_key "Restore Original Settings" Return
  xs_window Information
  xs_look Information "Sundrell.CancelSweep.$stand.RestoreFinished.png"
  xs_key Information Return
elif ((pages > 1)); then
  xs_fail "no restore question after changes on $pages pages"
fi
XS_EXACT=0
xs_wait_exit "$pid" 60
[[ $xs_status == 0 ]] || xs_fail "sundrell ended with status $xs_status"

# The kit as it was (the stand's logs, the simulator's files and the port
# handle the serial layer records as it opens and closes a port aside).
differences=$(diff -r -x LOG -x 'simulator.*' -I '^CID=' "$before" "$xs_kit" || true)
[[ -z $differences ]] || xs_fail "the kit differs after the restore: $differences"
if [[ $stand != demo ]]; then
  xs_stand_state "$xs_work/after.state"
  state=$(diff <(kept_state "$xs_work/before.state") <(kept_state "$xs_work/after.state") || true)
  [[ -z $state ]] || xs_fail "the stand keeps other values after the restore: $state"
fi
echo "cancel sweep on $stand: $pages pages, the kit and the stand as they were"
