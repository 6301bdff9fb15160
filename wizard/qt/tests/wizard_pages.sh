#!/usr/bin/env bash
# The wizard's pages as the window tests under Xvfb follow them (sourced
# after control/qt/tests/xvfb_session.sh, not run):
#   shown             the title of the window shown that is none of the
#                     wizard's other windows (empty: none)
#   next_title TITLE  waits until the sheet shows another title than TITLE
#                     and keeps it for half a second (a page may pass on at
#                     once); the new title, or TITLE when none came

# The windows of a run but the sheet.
parts=(Openbox Sundrell "Z-Drive Control" "Transm. Light Control" Lamp)

shown() { xs_windows | grep -v -x -F "${parts[@]/#/-e}" | head -n 1 || true; }

next_title() {
  local i now last= steady=0
  for i in $(seq 150); do
    now=$(shown)
    if [[ -n $now && $now != "$1" && $now == "$last" ]]; then
      steady=$((steady + 1))
      ((steady >= 5)) && { echo "$now"; return 0; }
    else
      steady=0
    fi
    last=$now
    sleep 0.1
  done
  echo "$1"
}
