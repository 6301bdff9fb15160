#!/usr/bin/env bash
# Pelvoran on the simulated current upright stand under Xvfb with a window
# manager and the accessibility bus, driven by the keyboard: the autofocus
# sheet's Setup page (Ctrl+Tab from its Control page) takes the sensitivity
# one step up on its slider at once, and the near range 500 and the wide
# range 700 typed into it when it is left (Ctrl+Shift+Tab), without a box;
# the program is then killed (kill -9). Its next start shows the three on
# the page, as a screen reader reads it, and mic\Afoc.ini holds them for
# the objective in place. The readings are kept as
# <build>/screenshots/Pelvoran.AutofocusKilled.*.txt.
#   control/qt/tests/autofocus_killed_xvfb_test.sh [build directory]
set -euo pipefail
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${1:-}"
xs_failure_shot=Pelvoran.AutofocusKilled.Failed
xs_simulated_kit qzkev2
xs_atspi
main="Pelvoran  ["
sheet="Autofocus"

# open_setup: the autofocus sheet from the main window's "AF" button, on its
# Setup page; the reading of the page in $read.
open_setup() {
  xs_window "$main"
  xs_move "$main" 20 30
  xs_click "$main" 132 94  # "AF"
  xs_window "$sheet"
  xs_key "$sheet" ctrl+Tab
  sleep 0.5
  read=$(xs_read "$sheet")
  grep -q 'Near range' <<<"$read" || xs_fail "ctrl+Tab did not show the Setup page: $read"
}

# shown <name> <value>: the page shows the value in the edit of that name.
shown() {
  grep -q -E "^ *text \"$1[^\"]*\" = $2\$" <<<"$read" ||
    xs_fail "the Setup page shows no $1 of $2 (see $xs_shots/Pelvoran.AutofocusKilled.*.txt)"
}

xs_run pelvoran
open_setup
echo "$read" >"$xs_shots/Pelvoran.AutofocusKilled.Before.txt"
grep -q -E '= (500|700)$' <<<"$read" && xs_fail "the kit holds 500 or 700 already"
# The sheet opens with the focus on its tabs, which Ctrl+Tab leaves there;
# Tab goes to the check box, to the near range, past its spin arrows to the
# wide range.
xs_key "$sheet" Tab
xs_key "$sheet" Tab
for key in BackSpace BackSpace BackSpace BackSpace 5 0 0; do xs_key "$sheet" "$key"; done
xs_key "$sheet" Tab
xs_key "$sheet" Tab
xs_key "$sheet" Tab
for key in BackSpace BackSpace BackSpace BackSpace 7 0 0; do xs_key "$sheet" "$key"; done
# Past the wide range's arrows to the sensitivity's slider: one step up, a
# higher sensitivity, in force (and kept) at once.
xs_key "$sheet" Tab
xs_key "$sheet" Tab
xs_key "$sheet" Tab
xs_key "$sheet" Up
read=$(xs_read "$sheet")
echo "$read" >"$xs_shots/Pelvoran.AutofocusKilled.Typed.txt"
shown "Near range" 500
shown "Wide range" 700
shown "Sensitivity" 3
xs_key "$sheet" ctrl+shift+Tab
sleep 1
xs_shown "$sheet" || xs_fail "leaving the Setup page closed the sheet"
others=$(xs_others "$sheet" | grep -v -F "$main" || true)
[[ -z $others ]] || xs_fail "leaving the Setup page showed: $others"
kill -9 "$xs_pid"
wait "$xs_pid" 2>/dev/null || true
xs_gone "$sheet"

xs_run pelvoran
open_setup
echo "$read" >"$xs_shots/Pelvoran.AutofocusKilled.After.txt"
xs_look "$sheet" Pelvoran.AutofocusKilled.Restarted.png
shown "Near range" 500
shown "Wide range" 700
shown "Sensitivity" 3
# The values of a section of mic\Afoc.ini, one a line.
section() { awk -v s="[$1]" '/^\[/ { on = ($0 == s) } on && /=/ { sub(/^[^=]*=/, ""); print }' "$xs_kit/mic/Afoc.ini"; }
section NearRange | grep -q -x 5000 || xs_fail "mic/Afoc.ini holds no near range 5000"
section FarRange | grep -q -x 7000 || xs_fail "mic/Afoc.ini holds no wide range 7000"
section Sensitivity | grep -q -x 3 || xs_fail "mic/Afoc.ini holds no sensitivity 3"
xs_close "$sheet"
xs_close "$main"
xs_wait_exit "$xs_pid" 30
((xs_status == 0)) || xs_fail "Pelvoran ended with status $xs_status"
echo "the ranges the autofocus page took were shown again after kill -9"
