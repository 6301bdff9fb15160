#!/usr/bin/env bash
# Sundrell killed (kill -9) in its restore, then the next program started,
# under Xvfb with the window manager (the harness
# control/qt/tests/xvfb_session.sh):
#   restore_killed_xvfb_test.sh <stand> [build directory] [question|continue|writing]
# The wizard started with /AUTO on the kit of the stand (simulator/
# simulated_kit.sh); on every page Down and Return, to the last page;
# Escape, then the wizard killed:
#   question  while "SETUP interrupted" asks; Sundrell's next start offers
#             the restore;
#   continue  after Yes, while the restore's dialog waits for Continue;
#             Pelvoran's start offers it;
#   writing   (the default) after Yes, with the stand stopped (it no longer
#             answers), Continue, as soon as the restore has marked itself
#             in the kit (the stand goes on); Pelvoran's start offers it.
# Yes finishes it and says so (what the stand keeps is then as it was
# before the wizard's start). Every file of the kit is as it was before the
# wizard's start, and the next start of Pelvoran asks nothing.
set -euo pipefail
stand=${1:?usage: restore_killed_xvfb_test.sh <stand> [build directory] [question|continue|writing]}
at=${3:-writing}
# shellcheck source=../../../control/qt/tests/xvfb_session.sh
source "$(dirname "$0")/../../../control/qt/tests/xvfb_session.sh"
xs_start "${2:-}"
xs_failure_shot="Sundrell.RestoreKilled.$at.$stand.Failed"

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
case $at in
  question)
    [[ -f $journal ]] || xs_fail "the restore is not marked in the kit while its question is up"
    ;;
  continue)
    xs_key "SETUP interrupted" alt+y
    xs_window "Restore Original Settings"
    # Escape and the close box do not end it: only Continue does.
    xs_key "Restore Original Settings" Escape
    sleep 1
    xs_shown "Restore Original Settings" || xs_fail "Escape ended the restore's dialog without the restore"
    [[ -f $journal ]] || xs_fail "the restore is not marked in the kit while its Continue waits"
    ;;
  writing)
    xs_key "SETUP interrupted" alt+y
    xs_window "Restore Original Settings"
    xs_hang_stand
    xs_key "Restore Original Settings" Return
    # Marked before the question; "waiting 0" goes once it writes.
    writes() { [[ -f $journal ]] && ! grep -q -a -x 'waiting 0' "$journal"; }
    for _ in $(seq 600); do
      writes && break
      sleep 0.05
    done
    writes || xs_fail "the restore did not begin to write with its mark in the kit"
    ;;
  *) xs_fail "no such step: $at" ;;
esac
kill -KILL "$wizard"
xs_wait_exit "$wizard" 10
[[ $at == writing ]] && kill -CONT "$xs_stand_pid"
XS_EXACT=0
[[ -f $journal ]] || xs_fail "the killed restore's mark is gone"

# The wizard's next start offers it before its stand model loads, the
# control program's before its main window.
if [[ $at == question ]]; then next=Sundrell; xs_run sundrell /AUTO; else next=Pelvoran; xs_run pelvoran; fi
control=$xs_pid
xs_window "Restore Original Settings"
xs_look "Restore Original Settings" "$next.RestoreKilled.$at.$stand.Offer.png"
xs_key "Restore Original Settings" alt+y
# The end box has the same caption: the offer's gone first.
for _ in $(seq 200); do
  [[ -f $journal ]] || break
  sleep 0.1
done
[[ -f $journal ]] && xs_fail "Yes did not finish the restore"
xs_window "Restore Original Settings"
xs_look "Restore Original Settings" "$next.RestoreKilled.$at.$stand.Finished.png"
# What the stand keeps before the main dialog opens the microscope (and
# sets the nosepiece's modes and the focus as every start of it does).
xs_stand_state "$xs_work/after.state"
xs_key "Restore Original Settings" Return
if [[ $next == Sundrell ]]; then
  # Its run goes on from the settings put back: Escape on its first page
  # (nothing changed, nothing asked) ends it.
  first=$(next_title "")
  [[ -n $first ]] || xs_fail "no wizard page after the finished restore"
  xs_look "$first" "Sundrell.RestoreKilled.$at.$stand.FirstPage.png"
  xs_key "$first" Escape
else
  xs_window "Pelvoran  ["
  xs_look "Pelvoran  [" "Pelvoran.RestoreKilled.$at.$stand.Main.png"
  xs_key "Pelvoran  [" Escape
fi
xs_wait_exit "$control" 60
[[ $xs_status == 0 ]] || xs_fail "$next ended with status $xs_status"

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
echo "restore killed ($at) on $stand after $pages pages: offered by $next, finished, the kit and the stand as they were"
