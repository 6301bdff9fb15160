#!/usr/bin/env bash
# Sundrell killed (kill -9) in its restore, then the control program
# started, under Xvfb with the window manager (the harness
# control/qt/tests/xvfb_session.sh):
#   restore_killed_xvfb_test.sh <stand> [build directory]
# The wizard started with /AUTO on the kit of the stand (simulator/
# simulated_kit.sh); on every page Down and Return, to the last page;
# Escape, Yes to the restore question; the stand stopped (it no longer
# answers), Continue, and the wizard killed as soon as its restore has
# marked itself in the kit; the stand goes on. Pelvoran's start then offers
# to finish the restore; Yes finishes it and says so (what the stand keeps
# is then as it was before the wizard's start), and its main window comes.
# Every file of the kit is as it was before the wizard's start, and the next
# start of Pelvoran asks nothing.
set -euo pipefail
stand=${1:?usage: restore_killed_xvfb_test.sh <stand> [build directory]}
# shellcheck source=../../../control/qt/tests/xvfb_session.sh
source "$(dirname "$0")/../../../control/qt/tests/xvfb_session.sh"
xs_start "${2:-}"
xs_failure_shot="Sundrell.RestoreKilled.$stand.Failed"

xs_simulated_kit "$stand"
before="$xs_work/kit-before"
cp -r "$xs_kit" "$before"
xs_stand_state "$xs_work/before.state"
journal="$xs_kit/mic/SundrellRestore.jnl"

# shellcheck source=wizard_pages.sh
source "$(dirname "$0")/wizard_pages.sh"

xs_run sundrell /AUTO
wizard=$xs_pid
XS_EXACT=1
walk_pages
((pages > 1)) || xs_fail "a run of one page writes nothing to restore"
xs_key "$title" Escape
xs_window "SETUP interrupted"
xs_key "SETUP interrupted" alt+y
xs_window "Restore Original Settings"
xs_hang_stand
xs_key "Restore Original Settings" Return
for _ in $(seq 600); do
  [[ -f $journal ]] && break
  sleep 0.05
done
[[ -f $journal ]] || xs_fail "the restore did not mark itself in the kit"
kill -KILL "$wizard"
xs_wait_exit "$wizard" 10
kill -CONT "$xs_stand_pid"
XS_EXACT=0
[[ -f $journal ]] || xs_fail "the killed restore's mark is gone"

xs_run pelvoran
control=$xs_pid
xs_window "Restore Original Settings"
xs_look "Restore Original Settings" "Pelvoran.RestoreKilled.$stand.Offer.png"
xs_key "Restore Original Settings" alt+y
# The end box has the same caption: the offer's gone first.
for _ in $(seq 200); do
  [[ -f $journal ]] || break
  sleep 0.1
done
[[ -f $journal ]] && xs_fail "Yes did not finish the restore"
xs_window "Restore Original Settings"
xs_look "Restore Original Settings" "Pelvoran.RestoreKilled.$stand.Finished.png"
# What the stand keeps before the main dialog opens the microscope (and
# sets the nosepiece's modes and the focus as every start of it does).
xs_stand_state "$xs_work/after.state"
xs_key "Restore Original Settings" Return
xs_window "Pelvoran  ["
xs_look "Pelvoran  [" "Pelvoran.RestoreKilled.$stand.Main.png"
xs_key "Pelvoran  [" Escape
xs_wait_exit "$control" 60
[[ $xs_status == 0 ]] || xs_fail "pelvoran ended with status $xs_status"

differences=$(diff -r -x LOG -x 'simulator.*' -I '^CID=' "$before" "$xs_kit" || true)
[[ -z $differences ]] || xs_fail "the kit differs after the finished restore: $differences"
state=$(diff <(kept_state "$xs_work/before.state") <(kept_state "$xs_work/after.state") || true)
[[ -z $state ]] || xs_fail "the stand keeps other values after the finished restore: $state"

# Nothing left to offer.
xs_run pelvoran
control=$xs_pid
xs_window "Pelvoran  ["
xs_shown "Restore Original Settings" && xs_fail "the finished restore is offered again"
xs_key "Pelvoran  [" Escape
xs_wait_exit "$control" 60
echo "restore killed on $stand after $pages pages: offered by pelvoran, finished, the kit and the stand as they were"
