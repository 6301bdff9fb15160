#!/usr/bin/env bash
# Starts build/bin/pelvoran on a copy of the demo kit under a virtual X
# server (Xvfb) with a window manager, saves what its main window shows and
# closes it through its close box; fails unless the program then ends with
# status 0.
#   control/qt/xvfb_screenshot.sh [build directory] [png file]
# Defaults: build, <build>/screenshots/Pelvoran.Xvfb.png. The kit copy, the
# registry stand-in, the shared state and the lock files are private to the
# run; nothing of the user's own kit registration is touched.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/xvfb_session.sh
source "$here/tests/xvfb_session.sh"
xs_start "${1:-}"
out=${2:-$xs_shots/Pelvoran.Xvfb.png}
mkdir -p "$(dirname "$out")"
[[ $out == /* ]] || out="$PWD/$out"

xs_demo_kit
xs_run pelvoran
xs_shot "Pelvoran  [" "$out"
xs_close "Pelvoran  ["
xs_wait_exit "$xs_pid" 30
[[ $xs_status == 0 ]] || xs_fail "Pelvoran ended with status $xs_status"
echo "Pelvoran under Xvfb: $out"
