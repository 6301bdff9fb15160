#!/usr/bin/env bash
# Makes a kit on a simulated stand and starts its stand:
#   simulator/simulated_kit.sh <build directory> <kit directory> [stand]
#   simulator/simulated_kit.sh --stands        lists the stands, one a line
#   simulator/simulated_kit.sh --help          says how it is called
# stand: a stand profile of simulator/profiles (default qzkev2). A build or
# kit directory given as "-" is the default one (<source>/build,
# <build>/kit-sim-<stand>). The kit is made from the demo kit: its data
# files, renamed and combined as the stand's servers read them, with the
# stand and every component the stand has on COM1 in hardware mode; the
# objective data, the photo unit and the camera autofocus stay in demo mode,
# and a tube the stand does not drive stays a manual tube in demo mode.
#   current stands (Qzh2)    qzkev2 revar2 qzpgyv qzpe qzhu2 qz4000 qz5000
#                            qz6000 qzgyk; events on, the stand's traffic
#                            logged to <kit>/LOG
#   older stands             kem (Kem), oska (Oska), kev and qzhu (Kev)
#   stereo line              boq (Boq): the control program hands it over
#                            to the stereo control Sarvik
# A kit that exists is kept, with the changes the programs made in it,
# unless the demo kit or this script is newer or it was made for another
# stand; then it is made again.
# qzstandsim then plays the stand on a pseudo-terminal in the background,
# its bytes logged to <kit>/LOG/qzstandsim.transcript (SIGUSR1 to it writes
# what every unit holds into <kit>/LOG/qzstandsim.state); with
# QZ_SIM_LINE_TIME=1 in the environment the bytes take their time on the
# line (qzstandsim --line-time), as on a real stand; QZ_SIM_FAULT_RATE=<percent>
# loses or garbles that share of its replies (qzstandsim --fault-rate), as a
# noisy line would, from QZ_SIM_FAULTS_AFTER=<seconds> on (default at once).
# Written into the kit:
# simulator.env (the QZ_COMPORT_1 setting, to source in the shell that runs
# the kit) and simulator.pid. Stop the stand with
#   kill "$(cat <kit>/simulator.pid)"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
self="$top/simulator/simulated_kit.sh"
demo="$top/kit"

# Stand profile -> kit family and its parameters.
#   current <stand id> <marker> <reflector word> <components on the stand>
#   older   <stand id> <server> <data file> <nosepiece holes> <filter positions> <reflector word> <components>
#   stereo
# The reflector word in the reflector turret's description tells the
# logical microscope how the stand keeps its filter names.
stand_kit() {
  case $1 in
    qzkev2) echo "current KEV2 kev2. QZKEV2 Lamp1 Lamp2 Focus Turret Stage Tube Tubeoptic Fluomod Trdiamod ICTurret" ;;
    revar2) echo "current UJO2 ujo2. REVAR2 Lamp1 Lamp2 Focus Turret Stage Tube Tubeoptic Fluomod Trdiamod ICTurret" ;;
    qzpgyv) echo "current PGYV pgyv. QZPGYV Lamp1 Lamp2 Focus Turret Fluomod" ;;
    qzpe) echo "current PE pe. QZPE Lamp1 Lamp2 Focus Turret Fluomod Trdiamod" ;;
    qzhu2) echo "current HU2 hu2. QZHU2 Lamp1 Lamp2 Focus Turret Stage Tube Tubeoptic Fluomod Trdiamod ICTurret" ;;
    qz4000) echo "current QZ4000 qz4k. QZ4000 Lamp1 Lamp2 Focus Turret Fluomod" ;;
    qz5000) echo "current QZ5000 qz5k. QZ5000 Lamp1 Lamp2 Focus Turret Stage Tubeoptic Fluomod" ;;
    qz6000) echo "current QZ6000 qz6k. QZ6000 Lamp1 Lamp2 Focus Turret Stage Tube Tubeoptic Fluomod ICTurret" ;;
    qzgyk) echo "current QZGYK qzgyk. QZGYK Focus Turret" ;;
    kem) echo "older KEM Kem kem.dat 5 4 QZKEM Lamp1 Focus Turret" ;;
    oska) echo "older OSKA Oska oska.dat 6 4 QZOSKA Lamp1 Focus Turret Fluomod ICTurret Stage Photo" ;;
    kev) echo "older KEV Kev kev.dat 7 4 QZKEV Lamp1 Focus Turret Fluomod Trdiamod Stage Photo" ;;
    qzhu) echo "older HU Kev kevhu.dat 6 8 QZHU Lamp1 Focus Turret Fluomod Trdiamod Stage Photo" ;;
    boq) echo "stereo" ;;
    *) return 1 ;;
  esac
}
stands="qzkev2 revar2 qzpgyv qzpe qzhu2 qz4000 qz5000 qz6000 qzgyk kem oska kev qzhu boq"

usage() {
  cat <<USAGE
usage: simulator/simulated_kit.sh <build directory> <kit directory> [stand]
       simulator/simulated_kit.sh --stands
       simulator/simulated_kit.sh --help
Makes a kit on a simulated stand in <kit directory> from the demo kit (a kit
made there before for the same stand is kept with its changes) and starts
qzstandsim of <build directory>/bin on it in the background; the kit's
simulator.env sets QZ_COMPORT_1 to the stand's line, simulator.pid stops it.
  stand     a stand of --stands (default qzkev2)
  -         as the build directory: $top/build;
            as the kit directory: <build directory>/kit-sim-<stand>
  --stands  lists the stands, one a line
USAGE
}
# Nothing is made unless the call names both directories.
for arg in "$@"; do
  if [[ $arg == --help || $arg == -h ]]; then
    usage
    exit 0
  fi
done
if [[ ${1:-} == --stands && $# == 1 ]]; then
  printf '%s\n' $stands
  exit 0
fi
refuse() {
  echo "simulated_kit: $*" >&2
  usage >&2
  exit 2
}
for arg in "$@"; do
  [[ $arg == -?* ]] && refuse "unknown option $arg"
done
(($# > 0)) || refuse "no build directory and no kit directory given"
(($# > 1)) || refuse "no kit directory given"
(($# <= 3)) || refuse "too many arguments: $*"
build=$1
[[ $build == - ]] && build=$top/build
[[ -d $build ]] || { echo "simulated_kit: no build directory $build" >&2; exit 2; }
build=$(cd "$build" && pwd)
stand=${3:-qzkev2}
kit=$2
[[ $kit == - ]] && kit=$build/kit-sim-$stand
# The kit's folder is made, the folder it goes into must be there.
[[ -d $(dirname "$kit") ]] || {
  echo "simulated_kit: the folder $(dirname "$kit") for the kit does not exist; make it first (mkdir -p $(dirname "$kit"))" >&2
  exit 2
}
sim="$build/bin/qzstandsim"
[[ -x $sim ]] || { echo "simulated_kit: $sim is not built" >&2; exit 2; }
family=$(stand_kit "$stand") || { echo "simulated_kit: no kit for stand '$stand'; stands: $stands" >&2; exit 2; }

# ---- the kit

# The nosepiece data with the given number of holes: rows beyond it go,
# missing rows are empty holes (no lens, magnification 0) with the other
# settings of the last row.
turret_holes() {
  local file=$1 holes=$2
  awk -v holes="$holes" '
    function finish(   h, i, k, f, row) {
      if (!inturret) return
      for (h = lastn + 1; h <= holes; ++h) {
        k = split(last, f, ","); row = h "," h ",-1,0"
        for (i = 5; i <= k; ++i) row = row "," f[i]
        print "O" h "=" row
      }
      inturret = 0
    }
    /^\[/ { finish(); inturret = ($0 == "[TurretOper]") }
    inturret && /^TableLength=/ { print "TableLength=" holes; next }
    inturret && /^O[0-9]+=/ {
      n = substr($0, 2, index($0, "=") - 2) + 0
      last = substr($0, index($0, "=") + 1); lastn = n
      if (n <= holes) print
      next
    }
    { print }
    END { finish() }
  ' "$file" >"$file.new"
  mv "$file.new" "$file"
}

# The reflector turret data with the given number of positions and the
# stand's word in its description.
reflector() {
  local file=$1 positions=$2 word=$3
  sed -i "s|^PosNo=.*|PosNo=$positions|; s|^Description=Reflector turret [0-9]* positions .*|Description=Reflector turret $positions positions $word|" "$file"
}

# The tube with automatic functions, served by the stand.
motorised_tube() {
  sed -i "s|^Description=.*|Description=$2|; s|^AutoFuncs=0|AutoFuncs=1|" "$1"
}

# The line rates of a stand's link, for the [InputOutputOperData] section of
# the data file it takes its settings from ($1: the rate switch command).
line_rates() {
  printf '; The line: the stand is addressed at ServerIniBaudrate, switched to\n'
  printf '; ServerOprBaudrate (%s) when the first component opens and back when the\n' "$1"
  printf '; last one closes. Set ServerOprBaudrate to the fastest rate the stand\n'
  printf '; takes (the simulated stands take up to 115200).\n'
  printf 'ServerIniBaudrate=9600\nServerOprBaudrate=9600\n'
}

# Switches events on and the stand's traffic log in the data file that the
# stand's link takes its settings from, with the link's line rates.
events_and_log() {
  if grep -q '^\[Events\]' "$1"; then
    sed -i '/^\[Events\]/,/^\[/ s/^Enabled=No/Enabled=Yes/' "$1"
  else
    printf '\n[Events]\nEnabled=Yes\n' >>"$1"
  fi
  { printf '\n[InputOutputOperData]\n'; line_rates "$2"; printf 'LogDataTraffic=1\n'; } >>"$1"
}

# kyr.ini: the demo kit's entries of the components kept (in hardware mode
# on COM1 when the stand serves them), the optical paths without the
# components that are gone.
configure_components() {
  local stand_id=$1; shift
  local served=" $* "
  local c
  for c in Lamp1 Lamp2 Focus Turret Stage Tube Tubeoptic Fluomod Trdiamod ICTurret Photo; do
    grep -q "^$c=" "$kit/kyr.ini" || continue
    if [[ $served == *" $c "* ]]; then
      sed -i "s|^$c=\([^ ]*\) [^ ]* 0\$|$c=\1 COM1 1|" "$kit/kyr.ini"
    elif [[ $c != Tube && $c != Photo ]]; then
      # A tube the stand does not drive is a manual tube; the photo unit
      # has a port of its own.
      sed -i "/^$c=/d; /^Path[0-9]*=/ s/ $c / Null /; /^Path[0-9]*=/ s/ $c\$/ Null/" "$kit/kyr.ini"
    fi
  done
  if [[ $served != *" Turret "* ]]; then
    sed -i '/^Lens=/d; /^Path[0-9]*=/ s/ Lens / Null /' "$kit/kyr.ini"
  fi
  if [[ $served != *" Focus "* ]]; then sed -i '/^Autofocus=/d' "$kit/kyr.ini"; fi
  sed -i "s|^Stand=[^ ]* COM1|Stand=$stand_id COM1|" "$kit/kyr.ini"
  sed -i "1,/^\[/ { /^;/d }" "$kit/kyr.ini"
  sed -i "1i ; Logical configuration of the kit on the simulated stand $stand (made by\\
; simulator/simulated_kit.sh from the demo kit): the stand's components in\\
; hardware mode on COM1, the others in demo mode." "$kit/kyr.ini"
  sed -i "1s|^; Physical configuration of the demo kit\\.|; Physical configuration of the kit on the simulated stand $stand.|" "$kit/phys.ini"
}

# phys.ini keeps the sections of the components kyr.ini configures and the
# server sections their devices name (and the stand's download section).
prune_physical() {
  local stand_id=$1
  awk -v standsection="S$stand_id" '
    FNR == NR {
      if ($0 ~ /^\[/) { section = $0; next }
      if (section == "[Configuration]" && $0 ~ /^[A-Za-z0-9]+=/) {
        c = substr($0, 1, index($0, "=") - 1); split(substr($0, index($0, "=") + 1), t, " ")
        device[c] = t[1]
      }
      next
    }
    /^\[/ { name = substr($0, 2, length($0) - 2); order[++n] = name; text[name] = $0 "\n"; next }
    n == 0 { header = header $0 "\n"; next }
    {
      text[name] = text[name] $0 "\n"
      if (name in device && $0 ~ /=/) {
        key = substr($0, 1, index($0, "=") - 1); split(substr($0, index($0, "=") + 1), t, " ")
        if (key == device[name]) used[t[4]] = 1
      }
    }
    END {
      printf "%s", header
      for (i = 1; i <= n; ++i) {
        s = order[i]
        if (s == "Stand" || s == standsection || s in device || s in used) printf "%s", text[s]
      }
    }
  ' "$kit/kyr.ini" "$kit/phys.ini" >"$kit/phys.ini.new"
  mv "$kit/phys.ini.new" "$kit/phys.ini"
  # The component data files it no longer names go (the filter cube table
  # and the fluorochrome lists are read by name).
  local file name
  for file in "$kit"/mic/*.dat; do
    name=$(basename "$file")
    [[ $name == cubes.dat || $name == fluochr.dat ]] && continue
    grep -qiF "mic\\$name" "$kit/phys.ini" || rm -f "$file"
  done
}

# The stage of a simulated current stand: both axes travel 0..1000000 motor
# counts (qzstandsim's stage axes; 250 mm at 0.25 um a count, where the demo
# kit's stage travels 130 x 85 mm). The kit's stage tables say so, so that
# the map and the moves of the programs span the stage the stand has.
stand_stage() {
  sed -i 's|^; per axis (X: 130 mm travel, Y: 85 mm travel, 0.25 um per motor count)\.|; per axis (X and Y: 250 mm travel, the simulated stand'"'"'s, 0.25 um per motor count).|
    s|^Description=Motorized scanning stage 130 x 85$|Description=Motorized scanning stage 250 x 250|
    s|^MaxPhyData=[35][24]0000$|MaxPhyData=1000000|
    s|^Pos2=520000 130000 130000$|Pos2=1000000 250000 250000|; s|^Pos2=340000 85000 85000$|Pos2=1000000 250000 250000|
    s|^Range=[35][24]0000$|Range=1000000|
    s|^; point 0 is the load position (the centre of the travel), 1 the start\.|; point 0 is the load position, 1 the start.|' "$1"
}

# A current stand: the demo kit's data files renamed with the stand's
# marker, which tells Qzh2 the stand type.
current_stand_kit() {
  local stand_id=$1 marker=$2 word=$3; shift 3
  local f base
  if [[ $marker != kev2. ]]; then
    for f in "$kit"/mic/*_kev2.dat; do
      base=$(basename "$f" _kev2.dat)
      mv "$f" "$kit/mic/${base}_${marker}dat"
    done
    sed -i "s|_kev2\.dat|_${marker}dat|g" "$kit/phys.ini"
  fi
  sed -i "s|KEV2|$stand_id|g" "$kit/phys.ini"
  # The stand's link settings name its download section.
  sed -i "1,/^\[/ { s|section SKEV2 of phys.ini): the current upright stand|section S$stand_id of phys.ini): the simulated stand $stand| }" \
    "$kit/mic/stand_${marker}dat"
  reflector "$kit/mic/fluomod_${marker}dat" 8 "$word"
  if [[ " $* " == *" Stage "* ]]; then stand_stage "$kit/mic/stage_${marker}dat"; fi
  configure_components "$stand_id" "$@"
  case $stand_id in
    UJO2)
      # The inverted research stand's condenser is served as "Trdia8", which
      # the procedure change-over and the condenser sheets ask for; its tube
      # is the motorised tube with the port switcher.
      sed -i 's|^Trdiamod=CONDENSER |Trdiamod=Trdia8 |' "$kit/kyr.ini"
      sed -i 's|^CONDENSER=UJO2 |Trdia8=UJO2 |' "$kit/phys.ini"
      motorised_tube "$kit/mic/tube_${marker}dat" "GYVmotorized UJO2 tube with port switcher"
      ;;
    HU2) motorised_tube "$kit/mic/tube_${marker}dat" "GYVmotorized photo tube" ;;
  esac
  prune_physical "$stand_id"
  local lower
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$1")
  local switch=70022
  [[ $stand_id == QZGYK ]] && switch=20022
  events_and_log "$kit/mic/${lower}_${marker}dat" "$switch"
}

# Kem sets the lamp with the stand-level command, which takes 0..51, not the
# lamp unit's 0..255: the lamp table's control values scaled to that range.
stand_level_lamp() {
  awk '
    /^\[/ { inlamp = ($0 == "[Lamp1Oper]") }
    /^; stand.s control values 0\.\.255 / { sub(/0\.\.255/, "0..51") }
    inlamp && /^MaxCtrl=/ { print "MaxCtrl=51"; next }
    inlamp && /^L[0-9]+=/ {
      n = split(substr($0, index($0, "=") + 1), f, " ")
      row = substr($0, 1, index($0, "=")) int(f[1] / 5 + 0.5)
      for (i = 2; i <= n; ++i) row = row " " f[i]
      print row; next
    }
    { print }
  ' "$1" >"$1.new"
  mv "$1.new" "$1"
}

# The older inverted stand keeps a cube as the index of its designation in
# mic\cubes.dat (at most four characters): the kit's cube positions and the
# filter lists offered for them name designations of that table, and the
# fluorochrome lists go with those names.
designated_cubes() {
  sed -i 's|^Pos1=R01,|Pos1=DAP,|; s|^Pos2=R03,|Pos2=FLU,|; s|^Pos3=R04,|Pos3=GFP,|; s|^Pos4=R05,|Pos4=RHO,|
    s|^Pos5=R09,|Pos5=CY3,|; s|^Pos6=R12,|Pos6=CY5,|; s|^Pos7=R10,|Pos7=CFP,|
    s|^FbNf1=DAPI,-,|FbNf1=DAP,DAPI,|; s|^FbNf2=FITC,-,|FbNf2=FLU,FITC,|; s|^FbNf3=Rhodamine,-,|FbNf3=RHO,Rhodamine,|
    s|^FbPd1=.*|FbPd1=GFP,GFP,OR-0004,0,Blue,EX 475/35,DM 500,EM 530/45|
    s|^FbPd2=.*|FbPd2=CY3,Cy3,OR-0009,0,Green,EX 540/30,DM 565,EM 600/50|
    s|^FbPd3=Brightfield,|FbPd3=BF,Brightfield,|; s|^FbPd4=Darkfield,|FbPd4=DF,Darkfield,|
    s|^FbUd1=User1,|FbUd1=TXR,|; s|^FbUd2=User2,|FbUd2=AUX,|; s|^FbUd3=User3,|FbUd3=POL,|; s|^FbUd4=User4,|FbUd4=ND,|' "$1"
  sed -i 's|^\[R01\]|[DAP]|; s|^\[R03\]|[FLU]|; s|^\[R04\]|[GFP]|; s|^\[R05\]|[RHO]|; s|^\[R09\]|[CY3]|
    s|^\[R10\]|[CFP]|; s|^\[R12\]|[CY5]|' "$kit/mic/fluochr.dat"
}

# An older stand: one server serves every component on the line, from one
# data file with the sections of the demo kit's data files.
older_stand_kit() {
  local stand_id=$1 server=$2 data=$3 holes=$4 positions=$5 word=$6; shift 6
  local lower c file
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$server")
  {
    printf '; Data of the components on the %s line, from the demo kit'"'"'s data files.\n' "$stand_id"
    printf '[InputOutputOperData]\nTimeout=1000\n'
    line_rates 50007
    printf 'LogDataTraffic=1\n\n[Events]\nEnabled=No\n\n'
    for c in "$@"; do
      case $c in
        Photo) file=photo.dat ;;
        *) file="$(tr '[:upper:]' '[:lower:]' <<<"$c")_kev2.dat" ;;
      esac
      sed '/^\[Events\]/,/^$/d' "$demo/mic/$file"
      echo
    done
  } >"$kit/mic/$data"
  turret_holes "$kit/mic/$data" "$holes"
  reflector "$kit/mic/$data" "$positions" "$word"
  if [[ $server == Kem ]]; then stand_level_lamp "$kit/mic/$data"; fi
  if [[ $server == Oska ]]; then designated_cubes "$kit/mic/$data"; fi
  # The IC turret of these stands is coded, not motorised.
  sed -i 's|^Description=IC prism turret, motorized|Description=IC prism turret, coded|' "$kit/mic/$data"

  configure_components "$stand_id" "$@"
  # No firmware download on these stands.
  sed -i '/^; Firmware-download section/d; /^\[SKEV2\]/,/^$/d' "$kit/phys.ini"
  sed -i "s|KEV2|$stand_id|g; s|^NOSE6=\(.*\) 6_Holes |NOSE6=\1 ${holes}_Holes |" "$kit/phys.ini"
  for c in "$@"; do
    if [[ $c == Photo ]]; then
      sed -i "s|^PHOTO=UNI QZWU S QzwuPhoto |PHOTO=$stand_id Photo M ${server}Server |" "$kit/phys.ini"
    else
      sed -i "s| M Qzh2$c | M ${server}Server |" "$kit/phys.ini"
    fi
  done
  printf '\n[%sServer]\nServer=%s.dll\nServerApi=mic\\%s.api\nServerData=mic\\%s\nGlobalData=mic\\%s\nOperData=mic\\%s\nNextLayer=None\n' \
    "$server" "$server" "$lower" "$data" "$data" "$data" >>"$kit/phys.ini"
  prune_physical "$stand_id"
}

# The stereo line: focus and zoom served by Boq; the stand's name tells the
# control program to hand it over to the stereo control.
stereo_kit() {
  # The objective data stay, under the entry the configuration editor
  # writes for this stand ("Lens2"); the entries belong to the stand's name.
  sed 's|^Description=Objectives of the demo nosepiece|Description=Objectives of the stereo microscope|' \
    "$kit/mic/lens_kev2.dat" >"$kit/mic/lens.dat"
  rm -f "$kit"/mic/*_kev2.dat
  cat >"$kit/kyr.ini" <<'EOF'
; Logical configuration of the stereo microscope on the simulated line:
; motor focus and motor zoom served by Boq.
[MicStand]
Stand=XJSTAND COM1

[Configuration]
Focus=BOQFOCUS COM1 1
Lens=Lens2 None 0
Tubeoptic=BOQZOOM COM1 1

[OpticalPath]
ImagePathCount=0
ImagePathDeviceCount=0

[GeneralSettings]
MultipleInstances=None
EOF
  cat >"$kit/phys.ini" <<'EOF'
; Physical configuration of the stereo microscope.
[Stand]
XJSTAND=XJ-SERIES Y

[Focus]
NONE=None None N
BOQFOCUS=XJ-SERIES MotorFocus M BoqServer FocusGlobal FocusOper
[Lens]
Lens2=XJ-SERIES Objectives N LensServer LensGlobal LensOper
[Tubeoptic]
NONE=None None N
BOQZOOM=XJ-SERIES MotorZoom M BoqServer TubeopticGlobal TubeopticOper

[BoqServer]
Server=Boq.dll
ServerApi=mic\boq.api
ServerData=mic\boq.dat
GlobalData=mic\boq.dat
OperData=mic\boq.dat
NextLayer=None

[LensServer]
Server=Boq.dll
ServerApi=mic\boq.api
ServerData=mic\lens.dat
GlobalData=mic\lens.dat
OperData=mic\lens.dat
NextLayer=None
EOF
  # The focus in micrometres, one count each; the zoom's positions are its
  # factor in thousandths.
  cat >"$kit/mic/boq.dat" <<'EOF'
; Data of the stereo motor focus and motor zoom.
[FocusGlobal]
Description=Motor focus

[FocusOper]
Units=Microns
TableLength=2
MaxNameLen=20
MaxUnitLen=10
ControlName=Control
ColumnName=Control Microns
ColumnUnit=counts um
ColumnFactor=1 1
ColumnDivider=1 1
MinPhyData=-100000
MaxPhyData=100000
Pos1=-100000 -100000
Pos2=100000 100000
SpeedOfOneCount=1.0
MaxCountNo=10000

[TubeopticGlobal]
Description=Motor zoom

[TubeopticOper]
NoOfPos=8000
EOF
  printf '; Serial settings of the stereo line.\n[InputOutputOperData]\nTimeout=300\nLogDataTraffic=1\n' >"$kit/mic/boq.i&i"
  prune_physical XJSTAND
}

stamp="$kit/.simulated-stand"
fresh=1
if [[ -f $stamp && $(cat "$stamp") == "$stand" ]] &&
   [[ -z $(find "$demo" "$self" -newer "$stamp" -print -quit) ]]; then
  fresh=0
fi
# The stand of an earlier run on this kit ends first (it holds the log files).
if [[ -f $kit/simulator.pid ]]; then
  old=$(cat "$kit/simulator.pid")
  if [[ $(ps -o comm= -p "$old" 2>/dev/null) == qzstandsim ]] && kill "$old" 2>/dev/null; then
    for _ in $(seq 40); do kill -0 "$old" 2>/dev/null || break; sleep 0.05; done
  fi
  rm -f "$kit/simulator.pid"
fi
# The kit's own README (the demo kit's belongs to the source tree).
kit_readme() {
  cat >"$kit/README.md" <<README
# A kit on the simulated stand $stand

Made by \`simulator/simulated_kit.sh\` of the QZ microscope kit from its demo
kit: the stand $stand and the components it drives are on COM1 in hardware
mode (mode 1 in \`kyr.ini\`, the logical configuration); the others, the
objective data among them, stay in demo mode (mode 0). \`phys.ini\` is the
physical configuration; \`mic/\` holds the data files, the server maps
(\`*.api\`) and the programs' help (\`mic/MicEng.html\` and the pages it
links); \`LOG/\` the simulator's transcript and the stand's traffic logs.

The stand is played by \`qzstandsim --profile $stand\` on a pseudo-terminal:
\`source simulator.env\` in the shell that runs the kit's programs sets
\`QZ_COMPORT_1\` to it; \`kill \$(cat simulator.pid)\` stops it. With the
stand's real serial device in \`QZ_COMPORT_1\` instead (for example
\`/dev/ttyUSB0\`), the kit drives the real stand.
README
}

if ((fresh)); then
  rm -rf "$kit"
  cp -r "$demo" "$kit"
  mkdir -p "$kit/LOG"
  read -r kind args <<<"$family"
  # shellcheck disable=SC2086
  case $kind in
    current) current_stand_kit $args ;;
    older) older_stand_kit $args ;;
    stereo) stereo_kit ;;
  esac
  kit_readme
  echo "$stand" >"$stamp"
fi
mkdir -p "$kit/LOG"

# ---- the stand

line_options=()
if [[ ${QZ_SIM_LINE_TIME:-0} == 1 ]]; then line_options=(--line-time); fi
if [[ -n ${QZ_SIM_FAULT_RATE:-} ]]; then line_options+=(--fault-rate "$QZ_SIM_FAULT_RATE"); fi
if [[ -n ${QZ_SIM_FAULTS_AFTER:-} ]]; then line_options+=(--faults-after "$QZ_SIM_FAULTS_AFTER"); fi
"$sim" --profile "$stand" --port COM1 --transcript "$kit/LOG/qzstandsim.transcript" \
  --state "$kit/LOG/qzstandsim.state" "${line_options[@]}" \
  >"$kit/simulator.out" 2>&1 &
pid=$!
echo "$pid" >"$kit/simulator.pid"
for _ in $(seq 100); do
  grep -q '^QZ_COMPORT_1=' "$kit/simulator.out" && break
  kill -0 "$pid" 2>/dev/null || { cat "$kit/simulator.out" >&2; exit 1; }
  sleep 0.05
done
setting=$(grep '^QZ_COMPORT_1=' "$kit/simulator.out") || { echo "simulated_kit: qzstandsim did not start" >&2; exit 1; }
echo "export $setting" >"$kit/simulator.env"
echo "Simulated stand: qzstandsim --profile $stand (pid $pid), $setting"
if ((fresh)); then
  echo "Simulated kit root: $kit (made from $demo; traffic logs in $kit/LOG)"
else
  echo "Simulated kit root: $kit (kept; traffic logs in $kit/LOG)"
fi
