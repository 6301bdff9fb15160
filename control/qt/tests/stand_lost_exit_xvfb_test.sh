#!/usr/bin/env bash
# Pelvoran on a simulated stand that stops answering, under Xvfb with a
# window manager: the stand's box comes up, and while it is up the user
# asks once to end the program, in one of its ways:
#   exit    a click on "Exit"
#   escape  Escape typed into the main window (typed while the program is
#           busy, so that the key reaches the main window and not the box)
#   close   the main window's close box
# The box is answered with OK; the program then ends by itself (status 0),
# without being asked again. Boxes that come while it closes (the shown
# sheets left with the stand away) are answered; none keeps the program.
#   control/qt/tests/stand_lost_exit_xvfb_test.sh <build directory> <stand> <way> [sheets]
# With "sheets" the focus, lamp and fluorescence sheets are shown
# first (those the stand has).
# Screenshots: <build>/screenshots/StandLostExit.<stand>.<way>.*.png
set -euo pipefail
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${1:-}"
stand=${2:-qz4000}
way=${3:-exit}
sheets=${4:-}
shot="StandLostExit.$stand.$way${sheets:+.$sheets}"
xs_failure_shot="$shot.Failed"
xs_simulated_kit "$stand"
xs_run pelvoran
main="Pelvoran  ["
xs_window "$main"
# The main window aside, so that the box leaves its Exit button free.
xs_move "$main" 20 30
sleep 1
if [[ $sheets == sheets ]]; then
  for x in 40 86 178; do  # "ZDR", "L1", "FLO"
    xs_click "$main" "$x" 48
    sleep 1.5
  done
  xs_screen "$shot.Sheets.png"
fi

# The windows shown now but the main window, the window manager's and the
# sheets shown before.
shown_before=$(xs_windows)
boxes() { comm -13 <(printf '%s\n' "$shown_before" | sort) <(xs_windows | sort) || true; }
# Waits up to $1 seconds for a box; its title in $box.
wait_box() {
  local i
  box=
  for i in $(seq $(($1 * 10))); do
    box=$(boxes | head -n 1)
    [[ -n $box ]] && return 0
    xs_alive "$xs_pid" || return 1
    sleep 0.1
  done
  return 1
}

xs_stop_stand
wait_box 15 || xs_fail "no box came when the stand stopped answering"
xs_screen "$shot.Box.png"

case $way in
  exit) xs_click "$main" 42 153 ;;
  close) "$xs_tool" "$main" - --close --timeout-ms 1500 >/dev/null 2>&1 || true ;;
  escape)
    kill -STOP "$xs_pid"
    xs_key "$main" Escape 5000 || { kill -CONT "$xs_pid"; exit 1; }
    kill -CONT "$xs_pid"
    ;;
  *) xs_fail "unknown way out: $way" ;;
esac
# The box waits for its answer: the program does not end behind it.
sleep 1
xs_alive "$xs_pid" || xs_fail "Pelvoran ended behind the stand's box"
[[ $(boxes) == "$box" ]] || xs_fail "the box is not the one shown: $(boxes | tr '\n' '|')"
xs_screen "$shot.Asked.png"

# OK, and every box that comes while the program closes; the program ends
# by itself.
answered=0
for i in $(seq 200); do
  xs_alive "$xs_pid" || break
  current=$(boxes | head -n 1)
  if [[ -n $current ]]; then
    ((answered < 10)) || xs_fail "box after box while closing: $current"
    XS_EXACT=1 xs_key "$current" Return 5000 || true
    answered=$((answered + 1))
    sleep 0.3
    continue
  fi
  sleep 0.1
done
if xs_alive "$xs_pid"; then
  xs_screen "$shot.Stayed.png"
  xs_fail "Pelvoran is still running $((answered)) box(es) after the one request to end ($way)"
fi
xs_wait_exit "$xs_pid" 10
[[ $xs_status == 0 ]] || xs_fail "Pelvoran ended with status $xs_status"
echo "$stand, stand lost, $way once while its box was up: the program ended after $answered box(es)"
