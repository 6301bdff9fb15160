#!/usr/bin/env bash
# Installs what the build needs, builds the kit and runs all its tests.
#   ./test.sh [build directory [CMake options...]]     (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
case $build in /*) ;; *) build="$top/$build" ;; esac
"$top/setup.sh" "$@"
failed="$build/Testing/Temporary/LastTestsFailed.log"
rm -f "$failed"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure && exit 0
# Tests on the simulated devices keep time; when many start at once, one may
# miss its deadline. What failed runs once more, alone: a fault fails again.
[[ -s $failed ]] || exit 1
echo "test.sh: the tests that failed, once more, one at a time:" >&2
sed 's/^/  /' "$failed" >&2
ctest --test-dir "$build" --rerun-failed --output-on-failure
