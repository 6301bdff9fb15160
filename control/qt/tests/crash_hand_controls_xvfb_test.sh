#!/usr/bin/env bash
# Pelvoran on the simulated inverted research stand, under Xvfb with a
# window manager: the procedure sheet, opened from the main window's "PCO"
# button, switches the stand's own controls off; Pelvoran killed (kill -9)
# while the sheet is open cannot give them back, so its next start does:
# the stand is sent every manual control switched on again. Ended normally
# afterwards, the program does not do it again.
#   control/qt/tests/crash_hand_controls_xvfb_test.sh [build directory]
set -euo pipefail
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${1:-}"
xs_failure_shot=Pelvoran.CrashHandControls.Failed
xs_simulated_kit revar2
transcript="$xs_kit/LOG/qzstandsim.transcript"
main="Pelvoran  ["
on=("78005 1" "77005 1" "76005 1" "84005 1" "82005 1" "85005 1" "82050 1")

# The host's lines of the transcript from line $1 on.
sent_from() { tail -n +"$1" "$transcript" | grep -o 'host> ".*\\r"' | sed 's/^host> "//; s/\\r"$//'; }

xs_run pelvoran
xs_window "$main"
xs_move "$main" 20 30
xs_click "$main" 224 94  # "PCO"
xs_window "UJO2 Procedure Change Over"
xs_screen Pelvoran.CrashHandControls.SheetOpen.png
off=$(sent_from 1 | grep -E '^(82050|76005) ' | tr '\n' '|')
[[ $off == *"76005 0|"*"82050 0|" ]] || xs_fail "the sheet did not switch the manual controls off: $off"
kill -9 "$xs_pid"
wait "$xs_pid" 2>/dev/null || true

mark=$(($(wc -l <"$transcript") + 1))
xs_run pelvoran
xs_window "$main"
sleep 1
sent=$(sent_from "$mark")
for line in "${on[@]}"; do
  grep -q -x -F "$line" <<<"$sent" || xs_fail "the start after the crash did not send \"$line\"; it sent: $(tr '\n' '|' <<<"$sent")"
done
xs_close "$main"
xs_wait_exit "$xs_pid" 30
((xs_status == 0)) || xs_fail "Pelvoran ended with status $xs_status"

# Given back: the next start leaves the manual controls alone.
mark=$(($(wc -l <"$transcript") + 1))
xs_run pelvoran
xs_window "$main"
sleep 1
again=$(sent_from "$mark" | grep -c -x -F "82050 1" || true)
((again == 0)) || xs_fail "a start after a normal end switched the manual controls on again"
xs_close "$main"
xs_wait_exit "$xs_pid" 30
echo "the start after kill -9 gave the stand its manual controls back"
