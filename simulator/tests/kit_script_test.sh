#!/usr/bin/env bash
# The kits simulator/simulated_kit.sh makes, one for every stand it knows:
# each has a README of its own that names its stand (not the demo kit's with
# its links into the source tree), the help of the programs, and a stand
# data file whose comment names the stand's own download section; a kit in a
# folder that does not exist is refused with a message naming the folder.
# The calls: --help says how it is called; a call that does not name both
# directories, or holds an unknown option, says why with the usage and makes
# nothing; "-" asks for a default directory.
#   kit_script_test.sh <source dir> <build dir>
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
# The simulated stand of the kit being looked at ends with the test, and so
# does any stand a call started in the scratch tree.
stand_pid=
# The simulated stands running on a kit below the work directory.
stands_started() {
  local cmdline
  for cmdline in /proc/[0-9]*/cmdline; do
    tr '\0' ' ' 2>/dev/null <"$cmdline" | grep -q "^[^ ]*qzstandsim .*$work/" && basename "$(dirname "$cmdline")"
  done
  return 0
}
cleanup() {
  # Only while it is still that stand: its id may be another's once it ended.
  if [[ -n $stand_pid ]] && tr '\0' ' ' 2>/dev/null <"/proc/$stand_pid/cmdline" | grep -q "qzstandsim"; then
    kill "$stand_pid" 2>/dev/null || true
  fi
  local pid
  for pid in $(stands_started); do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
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

# The calls, run from a scratch tree (the script, the demo kit, the build's
# programs), so that a default directory lies in it.
tree="$work/tree"
mkdir -p "$tree/simulator" "$tree/build"
cp "$script" "$tree/simulator/"
cp -r "$src/kit" "$tree/kit"
ln -s "$build/bin" "$tree/build/bin"
called="$tree/simulator/simulated_kit.sh"
usage_line='^usage: simulator/simulated_kit.sh <build directory> <kit directory> \[stand\]$'
# <arguments>|<status>|<what the output says>: the usage on standard output
# for status 0, else the reason and the usage on standard error.
while IFS='|' read -r args want says; do
  status=0
  # shellcheck disable=SC2086
  (cd "$work" && "$called" $args) >"$work/call.out" 2>"$work/call.err" || status=$?
  [[ $status == "$want" ]] || fail "'$args': status $status, not $want: $(cat "$work/call.err")"
  if [[ $want == 0 ]]; then shown="$work/call.out"; else shown="$work/call.err"; fi
  grep -q -- "$says" "$shown" || fail "'$args' does not say \"$says\": $(cat "$shown")"
  grep -q -- "$usage_line" "$shown" || fail "'$args' shows no usage: $(cat "$shown")"
  made=$(ls -A "$tree/build" | grep -v -x bin || true)
  [[ -z $made && ! -e $work/k ]] || fail "'$args' made a kit: $made $(ls -d "$work/k" 2>/dev/null)"
  [[ -z $(stands_started) ]] || fail "'$args' started a simulated stand"
done <<CALLS
--help|0|^  stand     a stand of --stands
-h|0|^  --stands  lists the stands
$tree/build $work/k qzpe --help|0|^  -         as the build directory: $tree/build
|2|^simulated_kit: no build directory and no kit directory given$
$tree/build|2|^simulated_kit: no kit directory given$
-|2|^simulated_kit: no kit directory given$
--stand qzpe|2|^simulated_kit: unknown option --stand$
$tree/build $work/k --stands|2|^simulated_kit: unknown option --stands$
$tree/build $work/k qzpe extra|2|^simulated_kit: too many arguments: $tree/build $work/k qzpe extra$
CALLS
# Asked for, the default directories: <source>/build and <build>/kit-sim-<stand>.
status=0
(cd "$work" && "$called" - - qzpe) >"$work/call.out" 2>&1 || status=$?
if [[ $status == 0 ]]; then
  stand_pid=$(cat "$tree/build/kit-sim-qzpe/simulator.pid")
  grep -q '^Stand=PE COM1' "$tree/build/kit-sim-qzpe/kyr.ini" || fail "'- - qzpe': not the qzpe kit"
  kill "$stand_pid" 2>/dev/null || true
  stand_pid=
else
  fail "'- - qzpe': status $status: $(cat "$work/call.out")"
fi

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
