#!/usr/bin/env bash
# Makes the simulated-stand kit and starts its stand:
#   simulator/simulated_kit.sh [build directory] [kit directory]
# The kit (default <build>/kit-sim, made anew from the demo kit) has the
# same components as the demo kit, with the stand and every component on
# COM1 in hardware mode, served by Qzh2; stand events are on and the stand's
# traffic is logged to <kit>/LOG. qzstandsim then plays the current upright
# stand (profile qzkev2) on a pseudo-terminal in the background, its bytes
# logged to <kit>/LOG/qzstandsim.transcript.
# Written into the kit: simulator.env (the QZ_COMPORT_1 setting, to source
# in the shell that runs the kit) and simulator.pid. Stop the stand with
#   kill "$(cat <kit>/simulator.pid)"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
kit=${2:-$build/kit-sim}
sim="$build/bin/qzstandsim"
[[ -x $sim ]] || { echo "simulated_kit: $sim is not built" >&2; exit 2; }

if [[ -f $kit/simulator.pid ]]; then
  kill "$(cat "$kit/simulator.pid")" 2>/dev/null || true
fi
rm -rf "$kit"
cp -r "$top/kit" "$kit"
mkdir -p "$kit/LOG"

# Hardware mode for every component the stand serves on COM1.
for component in Lamp1 Lamp2 Focus Turret Stage Tube Tubeoptic Fluomod Trdiamod ICTurret; do
  sed -i "s/^\(${component}=[^ ]* COM1\) 0\$/\1 1/" "$kit/kyr.ini"
done
# Events are switched in the data file of the first component; the serial
# settings of the stand's link come from the data file of the first
# component opened on it.
sed -i 's/^Enabled=No/Enabled=Yes/' "$kit/mic/lamp1_kev2.dat"
printf '\n[InputOutputOperData]\nLogDataTraffic=1\n' >>"$kit/mic/lamp1_kev2.dat"

"$sim" --profile qzkev2 --port COM1 --transcript "$kit/LOG/qzstandsim.transcript" >"$kit/simulator.out" 2>&1 &
pid=$!
echo "$pid" >"$kit/simulator.pid"
for _ in $(seq 100); do
  grep -q '^QZ_COMPORT_1=' "$kit/simulator.out" && break
  kill -0 "$pid" 2>/dev/null || { cat "$kit/simulator.out" >&2; exit 1; }
  sleep 0.05
done
setting=$(grep '^QZ_COMPORT_1=' "$kit/simulator.out") || { echo "simulated_kit: qzstandsim did not start" >&2; exit 1; }
echo "export $setting" >"$kit/simulator.env"
echo "Simulated stand: qzstandsim (pid $pid), $setting"
echo "Simulated kit root: $kit (traffic logs in $kit/LOG)"
