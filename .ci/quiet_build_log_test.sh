#!/usr/bin/env bash
# The check of a build log (quiet_build_log.sh) on logs of one line each:
# every kind of warning fails it, the progress of a silent build passes.
set -uo pipefail
check="$(dirname "$0")/quiet_build_log.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
expect() {  # STATUS LINE
  printf '%s\n' "[1/2] Building CXX object a.o" "$2" "[2/2] Linking CXX executable bin/a" >"$dir/log"
  "$check" "$dir/log" 2>/dev/null
  local status=$?
  if [[ $status != "$1" ]]; then
    echo "FAIL: status $status, not $1, for: $2" >&2
    failures=$((failures + 1))
  fi
}
expect 1 "../a.cpp:3:7: warning: unused variable 'x' [-Wunused-variable]"
expect 1 "/usr/bin/ld: warning: b.o: missing .note.GNU-stack section implies executable stack"
expect 1 "CMake Warning at CMakeLists.txt:9 (message):"
expect 1 "CMake Deprecation Warning at CMakeLists.txt:1 (cmake_minimum_required):"
expect 1 "-- Could NOT find XKB (missing: XKB_LIBRARY XKB_INCLUDE_DIR)"
expect 0 "-- Found GTest: /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake"
expect 0 "[3/4] Building CXX object warnings/CMakeFiles/warning_box.dir/warning_box.cpp.o"
"$check" "$dir/missing" 2>/dev/null
[[ $? == 2 ]] || { echo "FAIL: a log that is not there" >&2; failures=$((failures + 1)); }
echo "$((8 - failures)) passed, $failures failed"
((failures == 0))
