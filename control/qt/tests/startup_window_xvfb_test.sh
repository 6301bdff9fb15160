#!/usr/bin/env bash
# Pelvoran's start-up window under Xvfb with a window manager is drawn at
# once, before the slow steps of the start-up: on a stand that does not
# answer (whose first steps take seconds) it shows its picture within four
# seconds, not an undrawn rectangle.
#   control/qt/tests/startup_window_xvfb_test.sh [build directory]
# Screenshot: <build>/screenshots/Pelvoran.StartupWindow.png
set -euo pipefail
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${1:-}"

xs_simulated_kit
xs_hang_stand
xs_failure_shot=Pelvoran.StartupWindow.Failed
xs_run pelvoran
# The window appears when the program has started; from then on it has four
# seconds to be drawn (qz_x11_window waits for drawn content), half the time
# the stand's first steps take.
for i in $(seq 200); do
  XS_EXACT=1 xs_shown "Pelvoran start-up" && break
  xs_alive "$xs_pid" || xs_fail "Pelvoran ended before its start-up window was shown"
  sleep 0.05
done
XS_EXACT=1 xs_shown "Pelvoran start-up" || xs_fail "no start-up window"
XS_EXACT=1 xs_shot "Pelvoran start-up" Pelvoran.StartupWindow.png 4000
echo "Pelvoran: the start-up window is drawn while the stand is still asked"
