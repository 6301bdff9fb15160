#!/usr/bin/env bash
# The serial lines of a session of the Xvfb harness (xvfb_session.sh): the
# ports a program may probe, COM1 to COM8, name no device; a device of the
# machine the caller's environment names is set aside; every port the
# registered kit names gets a line of its own, a pseudo-terminal, and keeps
# it when the kit is registered again; a kit whose port would reach a device
# of the machine fails the session.
#   control/qt/tests/session_lines_xvfb_test.sh [build directory]
set -euo pipefail
# As a user's shell may name the machine's own port.
export QZ_COMPORT_3=/dev/null
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${1:-}"
xs_failure_shot=XvfbSessionLines.Failed

# A pseudo-terminal, no device of the machine.
line_of_its_own() { [[ -c $1 ]] && ! xs_machine_device "$1"; }

for n in 1 2 3 4 5 6 7 8; do
  port="QZ_COMPORT_$n"
  [[ ${!port} == "$xs_work/qz-no-line-COM$n" && ! -e ${!port} ]] || xs_fail "before a kit, COM$n names ${!port}"
done

xs_demo_kit  # its stand on COM1, its photo unit on COM2
line_of_its_own "$QZ_COMPORT_1" || xs_fail "COM1 of the demo kit names $QZ_COMPORT_1"
line_of_its_own "$QZ_COMPORT_2" || xs_fail "COM2 of the demo kit names $QZ_COMPORT_2"
[[ $QZ_COMPORT_1 != "$QZ_COMPORT_2" ]] || xs_fail "COM1 and COM2 share $QZ_COMPORT_1"
[[ $QZ_COMPORT_3 == "$xs_work/qz-no-line-COM3" ]] || xs_fail "COM3, which no kit names, names $QZ_COMPORT_3"
first=$QZ_COMPORT_1
xs_register "$xs_kit"
[[ $QZ_COMPORT_1 == "$first" ]] || xs_fail "registered again, COM1 moved from $first to $QZ_COMPORT_1"

# The photo unit moved to COM5, which the caller pointed at a device of the
# machine: the session fails, naming it.
sed -i 's/^Photo=PHOTO *COM2 /Photo=PHOTO COM5 /' "$xs_kit/kyr.ini"
grep -q '^Photo=PHOTO COM5 ' "$xs_kit/kyr.ini" || xs_fail "no photo unit on COM5: $(grep '^Photo=' "$xs_kit/kyr.ini")"
status=0
(
  export QZ_COMPORT_5=/dev/null
  xs_register "$xs_kit"
) >"$xs_work/guard.log" 2>&1 || status=$?
[[ $status != 0 ]] || xs_fail "a kit whose COM5 is /dev/null was registered"
grep -q "names COM5, which would reach /dev/null, a device of this machine" "$xs_work/guard.log" ||
  xs_fail "the refusal does not say why: $(cat "$xs_work/guard.log")"
echo "the session's lines: COM1 $QZ_COMPORT_1, COM2 $QZ_COMPORT_2"
