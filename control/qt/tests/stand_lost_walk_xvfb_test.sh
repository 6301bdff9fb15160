#!/usr/bin/env bash
# Pelvoran on a simulated stand that is lost (its simulator ended), under
# Xvfb with a window manager, walked as a user would: the stand's first
# error is answered, then every button of the main window is pressed in
# turn, the sheet or dialog it shows left up for a while and closed again.
# Each press and each close is one episode: it brings at most one failure
# box (the first failure of what the user did; the sheet's polling and
# window timers hold back an error already shown). The program's own
# questions (titled "Pelvoran") are answered with their default button and
# not counted. Every window closes, and Exit ends the program with status 0.
#   control/qt/tests/stand_lost_walk_xvfb_test.sh <build directory> <stand>
set -euo pipefail
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${1:-}"
stand=${2:-revar2}
xs_failure_shot="StandLostWalk.$stand.Failed"
xs_simulated_kit "$stand"
main="Pelvoran  ["

# The captions a failure box has: the components' (and the program's own
# for its questions).
captions=("Logical microscope" Lamp Focus Lens Stage Tube "Tube Optic" "Fluorescence module"
  "Transmission light module" "Not localizable component" Nosepiece "IC Turret" ERROR Pelvoran)
is_caption() {
  local c
  for c in "${captions[@]}"; do [[ $1 == "$c" ]] && return 0; done
  return 1
}

# The windows shown now, one a line, but the main window (also under its
# "Loading" and "Saving" captions) and the window manager's.
others() {
  xs_windows | grep -v -x -F Openbox | grep -v -F -e "$main" -e "data from microscope" -e "data to microscope" |
    sort || true
}

# New windows: the lines of $2 not in $1, as many times as they are more.
added() { comm -13 <(printf '%s\n' "$1" | grep -v '^$' | sort) <(printf '%s\n' "$2" | grep -v '^$' | sort) || true; }

# Waits $1 seconds and answers every box that came meanwhile, a window of
# a caption's title, but for one of the sheet title $2 (shown with the same
# title); prints how many failure boxes came.
boxes=0
answer_boxes() {
  local seconds=$1 sheet=$2 count=0 title spared=0 new i
  # The main window's "Loading"/"Saving" caption: the action is still on.
  for i in $(seq 40); do
    xs_windows | grep -q -F -e "data from microscope" -e "data to microscope" || break
    sleep 0.25
  done
  sleep "$seconds"
  for round in $(seq 20); do
    new=$(added "$keep" "$(others)")
    local any=0
    while IFS= read -r title; do
      [[ -z $title ]] && continue
      is_caption "$title" || continue
      if [[ $title == "$sheet" && $spared == 0 ]]; then
        # The sheet of that title is one of them: spared once.
        (($(grep -c -x -F -- "$title" <<<"$new") > 1)) || { spared=1; continue; }
      fi
      any=1
      [[ $title == Pelvoran ]] || count=$((count + 1))
      xs_screen "StandLostWalk.$stand.Box$((++boxes)).png"
      echo "  box \"$title\"" >&2
      XS_EXACT=1 xs_key "$title" Return 5000
      sleep 0.5
      break
    done <<<"$new"
    ((any)) || break
  done
  echo "$count"
}

xs_run pelvoran
xs_window "$main"
xs_move "$main" 20 30
xs_stop_stand
keep=
first=$(answer_boxes 8 -)
((first <= 1)) || xs_fail "the lost stand brought $first boxes"

# The component buttons, row by row (40x40 at 20 + 46 c, 28 + 46 r), and
# the titles of the sheets they show.
sheet_of() {
  case $1 in
    0/2) echo Nosepiece ;; 0/3) echo "Fluorescence module" ;; 1/0) echo "Transmission light module" ;;
    1/1) echo Tube ;; *) echo - ;;
  esac
}
for r in 0 1; do
  for c in 0 1 2 3 4 5; do
    ((r == 1 && c == 5)) && continue
    keep=$(others)
    xs_click "$main" $((40 + 46 * c)) $((48 + 46 * r))
    n=$(answer_boxes 1.5 "$(sheet_of "$r/$c")")
    shown=$(added "$keep" "$(others)")
    echo "button $r/$c: $n box(es), shows [$(tr '\n' '|' <<<"$shown")]"
    ((n <= 1)) || xs_fail "button $r/$c brought $n boxes"
    # Close what the press showed; each close is an episode of its own.
    while IFS= read -r title; do
      [[ -z $title ]] && continue
      keep=$(grep -v -x -F -- "$title" <<<"$(others)" || true)
      XS_EXACT=1 xs_close "$title" 10000
      n=$(answer_boxes 1.5 -)
      ((n <= 1)) || xs_fail "closing \"$title\" brought $n boxes"
    done <<<"$shown"
  done
done
left=$(others)
[[ -z $left ]] || xs_fail "windows left open: $(tr '\n' '|' <<<"$left")"
xs_close "$main"
xs_wait_exit "$xs_pid" 30
((xs_status == 0)) || xs_fail "Pelvoran ended with status $xs_status"
echo "$stand lost: at most one box per press and per close, every window closed"
