#!/usr/bin/env bash
# Pelvoran on a simulated stand that stops while the focus sheet is shown,
# under Xvfb with a window manager, driven as a user would:
# - the stand's error comes up once, in a box that waits for the user;
# - after OK no further box comes while the stand stays away, and the
#   window answers at once all the while (the nosepiece's 2 s wait does not
#   freeze it);
# - a focus command then says that it failed, under the focus drive's
#   caption;
# - Exit then ends the program with status 0.
#   control/qt/tests/stand_lost_xvfb_test.sh [build directory]
# Screenshots: <build>/screenshots/Pelvoran.StandLost.*.png
set -euo pipefail
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${1:-}"
xs_simulated_kit
xs_run pelvoran
main="Pelvoran  ["
xs_window "$main"
# The main window aside, so that the sheets leave its buttons free.
xs_move "$main" 20 30
xs_click "$main" 40 48  # "ZDR"
xs_window "Focus Drive"
xs_screen Pelvoran.StandLost.Running.png

xs_stop_stand
XS_EXACT=1
xs_window Nosepiece 15000
xs_screen Pelvoran.StandLost.Box.png
# The box waits for the user, and stays the only one.
sleep 3
xs_alive "$xs_pid" || xs_fail "Pelvoran ended behind the box"
[[ $(xs_count Nosepiece) == 1 ]] || xs_fail "the box is gone or came twice: $(xs_windows | tr '\n' '|')"
xs_key Nosepiece Return
xs_gone Nosepiece 5000
XS_EXACT=0

# Ten seconds with the stand away (four nosepiece polls with their 2 s
# wait): no box, and every click on Help is taken within a second and shows
# the help window.
help="Pelvoran - the microscope control program: The main window"
helps() { grep -c '^help: ' "$xs_work/pelvoran.out" || true; }
boxes() { xs_windows | grep -v -x -F -e "Openbox" -e "Focus Drive" -e "$help" | grep -v -F "$main" || true; }
for round in $(seq 10); do
  before=$(helps)
  xs_click "$main" 186 153  # "Help"
  for wait in $(seq 20); do
    (($(helps) > before)) && break
    sleep 0.05
  done
  (($(helps) > before)) || xs_fail "round $round: Help not taken within 1 s (the window froze)"
  XS_EXACT=1
  xs_window "$help" 5000
  xs_key "$help" Escape
  xs_gone "$help" 5000
  XS_EXACT=0
  shown=$(boxes)
  [[ -z $shown ]] || { xs_screen Pelvoran.StandLost.Failed.png; xs_fail "round $round: a box came again: $shown"; }
  sleep 0.5
done
xs_screen Pelvoran.StandLost.AfterOk.png

# A focus command with the stand away says that it failed, under the focus
# drive's caption (not an earlier error of another component).
xs_click "Focus Drive" 160 356  # "Go to Lower Threshold"
XS_EXACT=1
xs_window Focus 15000
xs_screen Pelvoran.StandLost.FocusCommand.png
[[ $(xs_count Nosepiece) == 0 ]] || xs_fail "a focus command's failure came under the nosepiece's caption"
for i in $(seq 5); do
  xs_shown Focus || break
  xs_key Focus Return
  sleep 0.3
done
XS_EXACT=0

xs_click "$main" 42 153  # "Exit"
xs_wait_exit "$xs_pid" 10
[[ $xs_status == 0 ]] || xs_fail "Pelvoran ended with status $xs_status after Exit"
echo "Pelvoran, stand lost: one box, the window answered throughout, Exit ended it (status 0)"
