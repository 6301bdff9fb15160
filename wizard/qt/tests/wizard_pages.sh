#!/usr/bin/env bash
# The wizard's pages as the window tests under Xvfb follow them (sourced
# after control/qt/tests/xvfb_session.sh, not run):
#   shown             the title of the window shown that is none of the
#                     wizard's other windows (empty: none)
#   next_title TITLE  waits until the sheet shows another title than TITLE
#                     and keeps it for half a second (a page may pass on at
#                     once); the new title, or TITLE when none came
#   walk_pages        from the first page to the last ("Information" or
#                     "Setup complete !"): on every page but the first Down,
#                     then Return (once more where the page stays); sets
#                     title (the last page's) and pages (how many were left).
#                     Calls page_shown TITLE before the keys and page_left
#                     TITLE NOW after them, where the script defines them
#   kept_state FILE   the simulator's state FILE without where the stand is
#                     (axis positions, the lamp, the current contrast
#                     method) and the session's marks (the photo unit's link
#                     flag, the older stands' count of setup changes): what
#                     the stand keeps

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

walk_pages() {
  local now
  title=$(next_title "")
  [[ -n $title ]] || xs_fail "no wizard page shown"
  pages=0
  while [[ $title != Information && $title != "Setup complete !" ]]; do
    pages=$((pages + 1))
    ((pages <= 80)) || xs_fail "more than 80 pages"
    if declare -F page_shown >/dev/null; then page_shown "$title"; fi
    if ((pages > 1)); then xs_key "$title" Down; fi
    xs_key "$title" Return
    now=$(next_title "$title")
    # A page that stays (its next item, or Return taken by a list) is given
    # Return once more.
    if [[ $now == "$title" ]]; then
      xs_key "$title" Return
      now=$(next_title "$title")
    fi
    [[ $now != "$title" ]] || xs_fail "Return did not leave \"$title\""
    if declare -F page_left >/dev/null; then page_left "$title" "$now"; fi
    title=$now
  done
}

kept_state() {
  awk '/^\[/ { unit = $0; next }
       { key = substr($0, 1, index($0, "=") - 1) }
       key ~ /^(pos|fb|fine|zoom|x|y|intensity|method)$/ { next }
       unit == "[Unit11]" && key == "c70" { next }
       unit == "[Unit50]" && key == "setup" { next }
       { print unit $0 }' "$1"
}
