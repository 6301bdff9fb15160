#!/usr/bin/env bash
# The kits simulator/simulated_kit.sh makes, one for every stand it knows:
# each has a README of its own that names its stand (not the demo kit's with
# its links into the source tree), the help of the programs, and a stand
# data file whose comment names the stand's own download section; a kit in a
# folder that does not exist is refused with a message naming the folder.
#   kit_script_test.sh <source dir> <build dir>
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
# The simulated stand of the kit being looked at ends with the test.
stand_pid=
trap 'if [[ -n $stand_pid ]]; then kill "$stand_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
script="$src/simulator/simulated_kit.sh"
export QZ_SIM_PROFILES="$src/simulator/profiles"

# A kit in a folder that is not there.
status=0
"$script" "$build" "$work/missing/kit" qzkev2 >"$work/out" 2>&1 || status=$?
[[ $status == 2 ]] || fail "a kit in a missing folder: status $status"
grep -q "the folder $work/missing for the kit does not exist" "$work/out" || fail "no message on the missing folder: $(cat "$work/out")"
grep -q '^cp:' "$work/out" && fail "a bare cp message: $(cat "$work/out")"
[[ -e $work/missing ]] && fail "the missing folder was made"

for stand in $("$script" --stands); do
  kit="$work/$stand"
  "$script" "$build" "$kit" "$stand" >"$work/$stand.out" 2>&1 || { fail "$stand: $(cat "$work/$stand.out")"; continue; }
  stand_pid=$(cat "$kit/simulator.pid")
  grep -q "^# A kit on the simulated stand $stand\$" "$kit/README.md" || fail "$stand: the README is not the kit's own"
  grep -q 'every component in demo mode' "$kit/README.md" && fail "$stand: the README says every component is in demo mode"
  grep -q '](\.\./' "$kit/README.md" && fail "$stand: the README links outside the kit"
  for page in MicEng.html WizEng.html confeng.html SarvikEng.html FenwolduiEng.html JorvektEng.html; do
    [[ -f $kit/mic/$page ]] || fail "$stand: no help page mic/$page"
  done
  # The stand's link settings of a current stand name its download section.
  for data in "$kit"/mic/stand_*.dat; do
    [[ -f $data ]] || continue
    section=$(sed -n 's/.*(section \([A-Z0-9]*\) of phys\.ini).*/\1/p' "$data")
    [[ -n $section ]] || { fail "$stand: $(basename "$data") names no section"; continue; }
    grep -q "^\[$section\]" "$kit/phys.ini" || fail "$stand: $(basename "$data") names section $section, which phys.ini lacks"
  done
  kill "$stand_pid" 2>/dev/null || true
  stand_pid=
done
exit $failed
