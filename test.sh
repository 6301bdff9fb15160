#!/usr/bin/env bash
# Installs what the build needs, builds the kit and runs all its tests.
#   ./test.sh [build directory [CMake options...]]     (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
case $build in /*) ;; *) build="$top/$build" ;; esac
"$top/setup.sh" "$@"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
