#!/usr/bin/env bash
# "--help" of every program of the kit, where no display is available: each
# prints what it does, its usage with its own switches and the files it
# uses, on standard output, and ends with status 0 at once; without
# "--help" a window program does not start there.
#   control/qt/tests/program_help_test.sh [build directory]
set -euo pipefail
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
build=$(cd "${1:-$(dirname "$0")/../../../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "program_help_test: $*" >&2
  failed=1
}

# check <program> <line>...: its help, and the lines (fixed texts) it holds.
check() {
  local program=$1 status=0 line
  shift
  sh -c 'QZ_REGISTRY="$1/registry.ini" timeout 20 "$2/bin/$3" --help >"$1/out" 2>"$1/err"; exit $?' sh "$work" \
    "$build" "$program" 2>/dev/null || status=$?
  [[ $status == 0 ]] || fail "$program --help: status $status: $(head -c 300 "$work/err")"
  [[ ! -s $work/err ]] || fail "$program --help wrote to standard error: $(head -c 300 "$work/err")"
  head -n1 "$work/out" | grep -q "^$program - " || fail "$program --help does not begin with what it is"
  grep -q -i -F "usage: $program" "$work/out" || fail "$program --help gives no usage"
  for line in "$@"; do
    grep -q -F -- "$line" "$work/out" || fail "$program --help does not say \"$line\""
  done
}

check pelvoran "--help" "micini.dat" "MicEng.html" "Help buttons and F1 in a help window" "Exit status:"
check sundrell "/AUTO, -AUTO" "WizEng.html" "Help buttons and F1 in a help window" "Exit status:"
check calvestr "kyr.bak" "confeng.html" "Help buttons and F1 in a help window" "Exit status:"
check sarvik "SarvikEng.html" "Help buttons and F1 in a help window" "Exit status:"
check fenwoldui "qzregsvr build/bin/Fenwold.so" "/Data/*.QZS" "FenwolduiEng.html" "Help buttons and F1 in a help window" "Exit status:"
check jorvekt "[<package.dld>] [/plenx]" "firmware/firmware.dld" "Orvia technical service" "firmware-demo/firmware.dld" \
  "<root>/LOG/jorvekt.lbo" "JorvektEng.html" "Help buttons and F1 in a help window" "Exit status:"
check qzregsvr "qzregsvr /u <library>" "SOFTWARE\\Classes" "Exit status:"
check qzreg "qzreg set <key path> <value name> <text>" "Exit status:"
check qzstandsim "--profile <name|file.ini>" "QZ_COMPORT_<n>"

# Without --help a window program needs the display it does not have.
# (A shell of its own waits for it: its end by a signal is not reported here.)
status=0
sh -c 'QZ_REGISTRY="$1/registry.ini" timeout 20 "$2/bin/sarvik" >"$1/out" 2>&1; exit $?' sh "$work" "$build" \
  2>/dev/null || status=$?
[[ $status != 0 && $status != 124 ]] || fail "sarvik started without a display (status $status)"
exit $failed
