#!/usr/bin/env bash
# Shell functions for running the kit's real programs under a virtual X
# server with a window manager, as a user would (sourced, not run):
#
#   source control/qt/tests/xvfb_session.sh
#   xs_start [build directory]        # Xvfb (-displayfd) and openbox on a display of their own
#   xs_demo_kit                       # a private copy of the demo kit, registered privately
#   xs_simulated_kit [stand]          # or: the kit on a simulated stand (qzstandsim; default qzkev2)
#   xs_atspi                          # a session bus with the accessibility bus: programs started
#                                     # afterwards show their windows to assistive tools
#   xs_read "Pelvoran  [" --check     # what a screen reader reads of a window (qz_atspi_tree)
#   xs_run pelvoran                   # build/bin/<program> [args] in the work directory; pid in $xs_pid
#                                     # (XS_PROGRAM_PATH: the program's PATH)
#   xs_window "Pelvoran  ["           # wait until its window is drawn
#   xs_shot "Pelvoran  [" main.png    # save a window (into $xs_shots)
#   xs_look "Pelvoran  [" main.png    # save it with its frame as shown; fail unless it is inside the screen
#                                     # and wide enough for its whole title
#   xs_title_fits Nosepiece           # fail unless the window is wide enough for its whole title
#   xs_apart "Pelvoran  [" Lamp       # fail when shown windows of these titles overlap
#   xs_front Pelvoran                 # fail when another window lies in front of it (not raising it)
#   xs_key Nosepiece Return           # type a key into a window (a box's default button)
#   xs_click "Pelvoran  [" 40 152     # click at a point of a window (xs_double_click: twice)
#   xs_move "Pelvoran  [" 10 10       # drag a window to a place of the screen
#   xs_close "Pelvoran  ["            # ask a window to close through its close box
#   xs_gone Nosepiece                 # wait until no such window is shown
#   xs_shown Nosepiece                # is one shown now? (xs_windows, xs_count: the titles, how many;
#                                     # xs_others: the titles but the window manager's and those named)
#   xs_stand_state now.state          # what every unit of the simulated stand holds now, into a file
#   xs_stop_stand                     # end the simulated stand (its line goes away)
#   xs_hang_stand                     # or stop it (SIGSTOP): the line stays, nothing answers
#   xs_wait_exit "$xs_pid" 20         # wait for a program to end; its status in $xs_status
#   xs_firmware_package "$xs_work/p"  # a firmware package for the simulated stand (p/firmware.dld)
#
# Window titles are prefixes; XS_EXACT=1 makes them exact. Everything is
# private to the session: the X server, the kit copy, the registry
# stand-in (QZ_REGISTRY), the shared state (QZ_SHM_PREFIX), the lock
# files (QZ_LOCK_DIR), the processes a program asks about
# (QZ_PROCESS_DIR: the session's own, as /proc shows them) and the serial
# lines: COM1 to COM8 name no device (QZ_COMPORT_<n> is a path of the work
# directory where nothing is, qz-no-line-COM<n>), and every COM<n> the kit
# registered names (kyr.ini, mic/*.dat) gets a line of its own (a silent
# pseudo-terminal of build/bin/qz_test_line, unless it names the simulated
# stand's); a kit whose port would reach a serial device of the machine
# fails the session. At exit the processes the session started are
# stopped by their ids and the work directory is removed (XS_KEEP=1 keeps
# it). Failures end the calling script with a message, the list of the
# windows shown and a picture of the screen (xs_fail; the picture goes to
# $xs_shots/$xs_failure_shot.png, default Xvfb.Failure). The screen is
# $XS_SCREEN (default 1024x768).
# Needs Xvfb, openbox and build/bin/qz_x11_window; xs_atspi also dbus-daemon,
# at-spi2-core and build/bin/qz_atspi_tree.
#
# Run as a program, it runs a command (a test program with Qt windows) in
# a session of its own and exits with the command's status:
#   control/qt/tests/xvfb_session.sh <build directory> <command> [arguments...]

xs_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
xs_pids=()
declare -A xs_starts=()
xs_work=
xs_status=
xs_pid=

xs_fail() {
  echo "xvfb: $*" >&2
  if [[ -n ${xs_tool:-} && -n ${DISPLAY:-} ]]; then
    "$xs_tool" --screen "$xs_shots/${xs_failure_shot:-Xvfb.Failure}.png" 2>/dev/null &&
      echo "xvfb: the screen is in $xs_shots/${xs_failure_shot:-Xvfb.Failure}.png" >&2
    echo "xvfb: windows shown: $("$xs_tool" --list 2>/dev/null | tr '\n' '|')" >&2
  fi
  local out
  for out in "${xs_work:-/nonexistent}"/*.out; do
    [[ -f $out ]] || continue
    echo "xvfb: ---- the end of $(basename "$out"):" >&2
    tail -n 20 "$out" >&2
  done
  exit 1
}

# When a process started (its stat line's 22nd field); empty for none.
xs_start_time() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo "${20}"
}

# Signals a process of the session only while it is the one adopted: once
# it ended, the system may give its id to another test's process.
xs_signal() {
  local signal=$1 pid=$2
  [[ -n ${xs_starts[$pid]:-} && $(xs_start_time "$pid") == "${xs_starts[$pid]}" ]] || return 1
  kill "$signal" "$pid" 2>/dev/null
}

xs_cleanup() {
  local i
  for ((i = ${#xs_pids[@]} - 1; i >= 0; i--)); do
    xs_signal -TERM "${xs_pids[i]}" || true
    xs_signal -CONT "${xs_pids[i]}" || true  # a stopped stand takes its end only then
  done
  for ((i = ${#xs_pids[@]} - 1; i >= 0; i--)); do
    wait "${xs_pids[i]}" 2>/dev/null || true
  done
  # The shared state of the session's programs (left behind by one that
  # was stopped).
  rm -f "/dev/shm${QZ_SHM_PREFIX:-/qzxs$$-}"*
  if [[ -n $xs_work && ${XS_KEEP:-0} != 1 ]]; then
    rm -rf "$xs_work"
  elif [[ -n $xs_work ]]; then
    echo "xvfb: work directory kept: $xs_work" >&2
  fi
}

# Remembers a process of the session for the clean-up; it is one of the
# processes the session's programs see.
xs_adopt() {
  xs_pids+=("$1")
  xs_starts[$1]=$(xs_start_time "$1")
  if [[ -n ${QZ_PROCESS_DIR:-} ]]; then ln -sfn "/proc/$1" "$QZ_PROCESS_DIR/$1"; fi
}

xs_start() {
  xs_build=$(cd "${1:-$xs_top/build}" && pwd)
  xs_tool="$xs_build/bin/qz_x11_window"
  xs_shots=${xs_shots:-$xs_build/screenshots}
  [[ -x $xs_tool ]] || { echo "xvfb: $xs_tool is not built" >&2; exit 2; }
  local tool
  for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "xvfb: $tool is not installed (setup.sh installs it)" >&2; exit 2; }
  done
  mkdir -p "$xs_shots"
  xs_work=$(mktemp -d)
  trap xs_cleanup EXIT
  # The X server picks a free display itself and says which when it is
  # ready, so sessions side by side never race for one.
  Xvfb -displayfd 3 -screen 0 "${XS_SCREEN:-1024x768}x24" -nolisten tcp 3>"$xs_work/display" 2>"$xs_work/xvfb.log" &
  xs_adopt $!
  local i
  for i in $(seq 200); do
    [[ -s $xs_work/display ]] && break
    kill -0 "${xs_pids[0]}" 2>/dev/null || { cat "$xs_work/xvfb.log" >&2; xs_fail "Xvfb ended"; }
    sleep 0.05
  done
  [[ -s $xs_work/display ]] || xs_fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$xs_work/display")"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  export QZ_REGISTRY="$xs_work/registry.ini" QZ_SHM_PREFIX="/qzxs$$-" QZ_LOCK_DIR="$xs_work/locks"
  export QZ_PROCESS_DIR="$xs_work/processes"
  mkdir -p "$QZ_PROCESS_DIR"
  # No serial port of the machine: the ports a program may probe name no
  # device until a kit names them (xs_kit_lines). A line a caller gave the
  # session already stays.
  local n port
  for n in 1 2 3 4 5 6 7 8; do
    port="QZ_COMPORT_$n"
    if [[ -z ${!port:-} ]] || xs_machine_device "${!port}"; then export "$port=$xs_work/qz-no-line-COM$n"; fi
  done
  # No session message bus: the programs need none here, and Qt's attempt
  # to reach one may still run when a program ends at once (what it holds
  # then shows as a leak in the sanitized runs).
  export DBUS_SESSION_BUS_ADDRESS=disabled:
  openbox --sm-disable >"$xs_work/openbox.log" 2>&1 &
  xs_adopt $!
  "$xs_tool" --wm --timeout-ms 20000 || { cat "$xs_work/openbox.log" >&2; xs_fail "openbox did not start"; }
}

# A session bus of the session's own with the accessibility bus on it
# (at-spi2-core's launcher); the programs started afterwards put their
# windows on it, as they do for a screen reader.
xs_atspi() {
  local launcher
  for launcher in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $launcher ]] && break
  done
  [[ -x $launcher ]] || { echo "xvfb: at-spi2-core is not installed (setup.sh installs it)" >&2; exit 2; }
  command -v dbus-daemon >/dev/null || { echo "xvfb: dbus-daemon is not installed (setup.sh installs it)" >&2; exit 2; }
  [[ -x $xs_build/bin/qz_atspi_tree ]] || { echo "xvfb: $xs_build/bin/qz_atspi_tree is not built" >&2; exit 2; }
  dbus-daemon --session --nofork --address="unix:path=$xs_work/session-bus" --print-address=3 \
    3>"$xs_work/session-bus.address" 2>"$xs_work/dbus.log" &
  xs_adopt $!
  local i
  for i in $(seq 200); do
    [[ -s $xs_work/session-bus.address ]] && break
    sleep 0.05
  done
  [[ -s $xs_work/session-bus.address ]] || { cat "$xs_work/dbus.log" >&2; xs_fail "the session bus did not start"; }
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$xs_work/session-bus.address")
  "$launcher" >"$xs_work/atspi.log" 2>&1 &
  xs_adopt $!
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Prints what a screen reader reads of a window (qz_atspi_tree; --check: and
# fails on a control without a name).
xs_read() {
  local title=$1
  shift
  "$xs_build/bin/qz_atspi_tree" "$title" $(xs_exact) "$@" || xs_fail "\"$title\" is not read whole by assistive tools (see above)"
}

# True when the path names a serial device of the machine: a character
# device that is no pseudo-terminal (Unix 98 slaves: majors 136 to 143).
xs_machine_device() {
  [[ -c $1 ]] || return 1
  local kind=$((16#$(stat -L -c %t "$1")))
  ((kind < 136 || kind > 143))
}

# Every port COM<n> the kit at $1 names (kyr.ini, mic/*.dat) that has no line
# of the session's yet gets a silent one of its own; a port that would reach
# a serial device of the machine fails the session.
xs_kit_lines() {
  local root=$1 n port value device i
  for n in $(cat "$root/kyr.ini" "$root"/mic/*.dat 2>/dev/null | grep -o -i -E '(^|[^[:alnum:]])COM[0-9]+' |
    grep -o -E '[0-9]+$' | sort -un); do
    port="QZ_COMPORT_$n"
    value=${!port:-}
    # A device of the machine here is the caller's own choice: refused below.
    if [[ -z $value || ($(basename "$value") == "qz-no-line-COM$n" && ! -e $value) ]]; then
      [[ -x $xs_build/bin/qz_test_line ]] || { echo "xvfb: $xs_build/bin/qz_test_line is not built" >&2; exit 2; }
      "$xs_build/bin/qz_test_line" >"$xs_work/line-COM$n" 2>&1 &
      xs_adopt "$!"
      for i in $(seq 100); do
        [[ -s $xs_work/line-COM$n ]] && break
        sleep 0.02
      done
      value=$(head -n1 "$xs_work/line-COM$n")
      [[ $value == /dev/* ]] || xs_fail "no line of its own for COM$n: $value"
      export "$port=$value"
    fi
    device=${!port:-/dev/ttyS$((n - 1))}
    if xs_machine_device "$device"; then
      xs_fail "the kit $root names COM$n, which would reach $device, a device of this machine; the session gives it a line of its own ($port)"
    fi
  done
}

# Registers the kit at $1 in the session's registry; the ports it names get
# lines of their own (xs_kit_lines).
xs_register() {
  local root=$1 reg="$xs_build/bin/qzreg"
  xs_kit_lines "$root"
  local sdk='SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK'
  local ini="$sdk\\1.0\\Ini"
  "$reg" set "$sdk" CurrentVersion 1.0 >/dev/null
  "$reg" set "$ini" OrviaRoot "$root" >/dev/null
  "$reg" set "$ini" LogConfFile kyr.ini >/dev/null
  "$reg" set "$ini" PhyConfFile phys.ini >/dev/null
  "$reg" set "$ini" Lang ENG >/dev/null
  "$reg" set "$ini" FirstSetup FALSE >/dev/null
}

# A copy of the demo kit in the work directory ($xs_kit), registered.
xs_demo_kit() {
  xs_kit="$xs_work/demo-kit"
  rm -rf "$xs_kit"
  cp -r "$xs_top/kit" "$xs_kit"
  xs_register "$xs_kit"
}

# The demo kit with the stand and its components on COM1, served by a
# simulated stand (simulator/simulated_kit.sh; $1 names the stand, default
# the current upright stand); QZ_COMPORT_1 names its pseudo-terminal.
xs_simulated_kit() {
  xs_kit="$xs_work/simulated-kit"
  "$xs_top/simulator/simulated_kit.sh" "$xs_build" "$xs_kit" ${1:+"$1"} >"$xs_work/simulator.log" 2>&1 ||
    { cat "$xs_work/simulator.log" >&2; xs_fail "the simulated stand did not start"; }
  xs_stand_pid=$(cat "$xs_kit/simulator.pid")
  xs_adopt "$xs_stand_pid"
  # shellcheck disable=SC1091
  source "$xs_kit/simulator.env"
  # The line's device stays held while the session runs, so that once the
  # stand is stopped the system does not give its /dev/pts name to another
  # session's stand, which a program opening COM1 again would then reach.
  sleep infinity <>"$QZ_COMPORT_1" >/dev/null 2>&1 &
  xs_adopt "$!"
  xs_register "$xs_kit"
}

# Writes what every unit of the simulated stand holds now into $1 (the
# simulator writes it on SIGUSR1).
xs_stand_state() {
  local state="$xs_kit/LOG/qzstandsim.state" i
  rm -f "$state"
  xs_signal -USR1 "$xs_stand_pid" || xs_fail "the simulated stand is gone"
  for i in $(seq 100); do
    [[ -f $state ]] && { cp "$state" "$1"; return 0; }
    sleep 0.05
  done
  xs_fail "the simulated stand wrote no state"
}

xs_stop_stand() {
  xs_signal -TERM "$xs_stand_pid" || true
  xs_signal -CONT "$xs_stand_pid" || true
  local i
  for i in $(seq 100); do
    xs_signal -0 "$xs_stand_pid" || return 0
    sleep 0.05
  done
  xs_fail "the simulated stand did not stop"
}

# Stops the simulated stand (SIGSTOP) without closing its line: it no
# longer answers.
xs_hang_stand() { xs_signal -STOP "$xs_stand_pid"; }

# Starts a simulated stand of the test's own on the line COM1 is given:
# qzstandsim with the arguments after the first, its output in $1. Its pid
# in xs_stand_pid; QZ_COMPORT_1 exported, naming its line.
xs_start_stand() {
  local out=$1 i
  shift
  "$xs_build/bin/qzstandsim" --port COM1 "$@" >"$out" 2>&1 &
  xs_stand_pid=$!
  xs_adopt "$xs_stand_pid"
  for i in $(seq 100); do
    grep -q '^QZ_COMPORT_1=' "$out" && break
    sleep 0.1
  done
  grep -q '^QZ_COMPORT_1=' "$out" || xs_fail "the simulated stand did not start: $(cat "$out")"
  export "$(grep '^QZ_COMPORT_1=' "$out")"
}

# Starts build/bin/<program> with its arguments in the work directory (the
# programs keep their settings there); its pid in $xs_pid, output in
# $xs_work/<program>.out. XS_PROGRAM_PATH, when set, is the program's PATH.
xs_run() {
  local program=$1
  shift
  (cd "$xs_work" && PATH=${XS_PROGRAM_PATH:-$PATH} exec "$xs_build/bin/$program" "$@") >"$xs_work/$program.out" 2>&1 &
  xs_pid=$!
  xs_adopt "$xs_pid"
}

xs_exact() { [[ ${XS_EXACT:-0} == 1 ]] && echo --exact; }

xs_window() {
  "$xs_tool" "$1" - $(xs_exact) --timeout-ms "${2:-30000}" || xs_fail "no window \"$1\""
}

# Saves a window into $xs_shots (or a path with a slash).
xs_shot() {
  local file=$2
  [[ $file == */* ]] || file="$xs_shots/$file"
  "$xs_tool" "$1" "$file" $(xs_exact) --timeout-ms "${3:-30000}" || xs_fail "no window \"$1\" to save"
}

# Saves a window with its frame as it is shown (the pointer moved away
# first) and fails unless it has a size, lies inside the screen and is
# wide enough for its whole title.
xs_look() {
  local file=$2
  [[ $file == */* ]] || file="$xs_shots/$file"
  "$xs_tool" "$1" "$file" $(xs_exact) --framed --park --inside --title-fits --timeout-ms "${3:-30000}" ||
    xs_fail "no picture of \"$1\" whole inside the screen with its whole title (see above)"
}

# Fails unless the window is wide enough for the window manager to show
# its whole title.
xs_title_fits() {
  "$xs_tool" "$1" - $(xs_exact) --title-fits --timeout-ms "${2:-30000}" || xs_fail "the title of \"$1\" is cut (see above)"
}

# Fails when another window lies in front of the window where they overlap
# (waits for it without raising it).
xs_front() {
  "$xs_tool" --front "$1" $(xs_exact) --timeout-ms "${2:-30000}" || xs_fail "\"$1\" is not in front (see above)"
}

# Fails when two of the windows shown now with these titles (prefixes;
# exact with XS_EXACT=1) overlap by more than their borders.
xs_apart() {
  local frames=() names=() line title geometry wanted i j
  while IFS= read -r line; do
    read -r -a geometry <<<"$line"
    title=${line#* * * * }
    for wanted in "$@"; do
      if [[ $title == "$wanted" || (${XS_EXACT:-0} != 1 && $title == "$wanted"*) ]]; then
        frames+=("${geometry[*]:0:4}")
        names+=("$title")
        break
      fi
    done
  done < <("$xs_tool" --list --geometry)
  local ax ay aw ah bx by bw bh
  for ((i = 0; i < ${#frames[@]}; i++)); do
    for ((j = i + 1; j < ${#frames[@]}; j++)); do
      read -r ax ay aw ah <<<"${frames[i]}"
      read -r bx by bw bh <<<"${frames[j]}"
      # Two pixels each way: the frames' borders may touch.
      if ((ax + aw - 2 > bx && bx + bw - 2 > ax && ay + ah - 2 > by && by + bh - 2 > ay)); then
        xs_fail "\"${names[i]}\" (${aw}x${ah} at $ax,$ay) and \"${names[j]}\" (${bw}x${bh} at $bx,$by) overlap"
      fi
    done
  done
}

xs_screen() {
  local file=$1
  [[ $file == */* ]] || file="$xs_shots/$file"
  "$xs_tool" --screen "$file" || xs_fail "cannot save the screen"
}

xs_move() { "$xs_tool" "$1" - $(xs_exact) --move "$2,$3" --timeout-ms "${4:-30000}" || xs_fail "cannot move \"$1\""; }
xs_key() { "$xs_tool" "$1" - $(xs_exact) --key "$2" --timeout-ms "${3:-30000}" || xs_fail "cannot type $2 into \"$1\""; }
xs_click() { "$xs_tool" "$1" - $(xs_exact) --click "$2,$3" --timeout-ms "${4:-30000}" || xs_fail "cannot click \"$1\""; }
xs_double_click() {
  "$xs_tool" "$1" - $(xs_exact) --click "$2,$3" --double-click --timeout-ms "${4:-30000}" ||
    xs_fail "cannot double-click \"$1\""
}
xs_close() { "$xs_tool" "$1" - $(xs_exact) --close --timeout-ms "${2:-30000}" || xs_fail "\"$1\" did not close"; }
xs_gone() { "$xs_tool" --gone "$1" $(xs_exact) --timeout-ms "${2:-30000}" || xs_fail "\"$1\" is still shown"; }

# The titles of the windows shown now, one a line.
xs_windows() { "$xs_tool" --list; }

# The titles shown now, one a line, but the window manager's and those
# named (exact titles).
xs_others() {
  local title skip keep
  while IFS= read -r title; do
    keep=1
    for skip in Openbox "$@"; do [[ $title == "$skip" ]] && keep=0; done
    if ((keep)); then echo "$title"; fi
  done < <(xs_windows)
  return 0
}

# The name of one of the kit's window programs (its binary's name) as test
# and screenshot names give it; fails for another.
xs_program_name() {
  case $1 in
    pelvoran) echo Pelvoran ;; sundrell) echo Sundrell ;; calvestr) echo Calvestr ;;
    sarvik) echo Sarvik ;; fenwoldui) echo Fenwoldui ;; jorvekt) echo Jorvekt ;;
    *) return 1 ;;
  esac
}

# True when a window with this title is shown now.
xs_shown() {
  local title
  while IFS= read -r title; do
    if [[ ${XS_EXACT:-0} == 1 ]]; then
      [[ $title == "$1" ]] && return 0
    else
      [[ $title == "$1"* ]] && return 0
    fi
  done < <(xs_windows)
  return 1
}

# How many windows with this title (exact) are shown now.
xs_count() { xs_windows | grep -c -x -F -- "$1" || true; }

# True while the process runs.
xs_alive() {
  if [[ -n ${xs_starts[$1]:-} ]]; then xs_signal -0 "$1"; else kill -0 "$1" 2>/dev/null; fi
}

# Waits up to $2 seconds (default 30) for the process to end; its exit
# status in $xs_status. Fails when it does not end.
xs_wait_exit() {
  local pid=$1 limit=$((${2:-30} * 20)) i
  for ((i = 0; i < limit; i++)); do
    xs_alive "$pid" || break
    sleep 0.05
  done
  xs_alive "$pid" && xs_fail "process $pid did not end"
  xs_status=0
  wait "$pid" || xs_status=$?
  # A sanitizer's report would pass for a status of the program's own.
  if grep -l -E 'Sanitizer|runtime error:' "$xs_work"/*.out >/dev/null 2>&1; then
    cat "$xs_work"/*.out >&2
    xs_fail "a sanitizer reported an error"
  fi
}

# xs_hex_file <path> <text>...: Intel HEX data records of the texts and the end record.
xs_hex_file() {
  local path=$1 address=0 text line sum i byte
  shift
  : >"$path"
  for text in "$@"; do
    printf -v line ':%02X%04X00' "${#text}" "$address"
    sum=$((${#text} + (address >> 8) + (address & 255)))
    for ((i = 0; i < ${#text}; i++)); do
      printf -v byte '%d' "'${text:i:1}"
      printf -v line '%s%02X' "$line" "$byte"
      sum=$((sum + byte))
    done
    printf -v line '%s%02X' "$line" $(((256 - (sum & 255)) & 255))
    printf '%s\r\n' "$line" >>"$path"
    address=$((address + ${#text}))
  done
  printf ':00000001FF\r\n' >>"$path"
}

# xs_firmware_package <dir>: a firmware package for the simulated stand in
# <dir>/firmware.dld: a newer focus firmware (V1.50), the lamp's as it is,
# and a note.
xs_firmware_package() {
  local dir=$1 module
  mkdir -p "$dir"
  xs_hex_file "$dir/focus0.hex" "FOCUS V1.50 firmware"
  xs_hex_file "$dir/focussum.hex" "focus sum"
  xs_hex_file "$dir/lamp0.hex" "LAMP V1.0"
  xs_hex_file "$dir/lampsum.hex" "lamp sum"
  module='<module name="%s" %s><hex-records><bank id="0" file="%s0.hex"/><checksum file="%ssum.hex"/></hex-records>%s</module>'
  {
    printf '<firmware version="1.4"><package version="P-9"><configure><save-and-restore enabled="yes"/></configure>'
    printf '<note>The focus firmware V1.50 moves more smoothly.</note>'
    # shellcheck disable=SC2059
    printf "$module" FOCUS 'id="71" version="V1.50" priority="5"' focus focus '<description>Focus drive</description>'
    # shellcheck disable=SC2059
    printf "$module" LAMP 'id="77" version="V1.0" priority="5"' lamp lamp ''
    printf '</package></firmware>'
  } >"$dir/firmware.dld"
}

# Run as a program: the command in a session of its own.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  if (($# < 2)); then
    echo "usage: $0 <build directory> <command> [arguments...]" >&2
    exit 2
  fi
  xs_start "$1"
  shift
  export QT_QPA_PLATFORM=xcb
  xs_command_status=0
  "$@" || xs_command_status=$?
  exit "$xs_command_status"
fi
