#!/usr/bin/env bash
# Pelvoran started and ended on a kit, under Xvfb with a window manager, as
# a user would: it changes no file of the kit but the serial library's
# "CID" key (the port handle it writes).
#   control/qt/tests/kit_unchanged_xvfb_test.sh <build directory> <demo|stand>
# stand: a stand of simulator/simulated_kit.sh --stands on which Pelvoran
# runs (not the stereo line, which it hands over).
set -euo pipefail
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"
xs_start "${1:-}"
kit=${2:-demo}
xs_failure_shot="KitUnchanged.$kit.Failed"
if [[ $kit == demo ]]; then xs_demo_kit; else xs_simulated_kit "$kit"; fi
before="$xs_work/kit-before"
cp -r "$xs_kit" "$before"

xs_run pelvoran
xs_window "Pelvoran  ["
xs_close "Pelvoran  ["
xs_wait_exit "$xs_pid" 30
((xs_status == 0)) || xs_fail "Pelvoran ended with status $xs_status"
[[ $kit == demo ]] || xs_stop_stand

# Every file as it was, the CID lines aside; what the simulator and the
# traffic logs write is not the kit's.
without_cid() { grep -v '^CID=' "$1" || true; }
changed=
while IFS= read -r -d '' file; do
  name=${file#"$before"/}
  [[ -f $xs_kit/$name ]] || { changed+=" $name(removed)"; continue; }
  cmp -s <(without_cid "$file") <(without_cid "$xs_kit/$name") || changed+=" $name"
done < <(find "$before" -type f ! -path "$before/LOG/*" ! -name 'simulator.*' -print0)
while IFS= read -r -d '' file; do
  name=${file#"$xs_kit"/}
  [[ -e $before/$name ]] || changed+=" $name(new)"
done < <(find "$xs_kit" -type f ! -path "$xs_kit/LOG/*" ! -name 'simulator.*' -print0)
if [[ -n $changed ]]; then
  for name in $changed; do
    name=${name%(*}
    [[ -f $before/$name && -f $xs_kit/$name ]] && diff "$before/$name" "$xs_kit/$name" >&2 || true
  done
  xs_fail "kit $kit: changed:$changed"
fi
echo "kit $kit: no file changed but CID keys"
