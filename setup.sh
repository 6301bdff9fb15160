#!/usr/bin/env bash
# Set-up shared by ./demo.sh, ./test.sh and .ci/run: installs the Debian
# packages the build needs when any is missing (apt-get as root, through
# sudo otherwise), then configures and builds the kit.
#   ./setup.sh [build directory [CMake options...]]     (default: build)
#   ./setup.sh --packages-only                          (install, no build)
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift || true
case $build in --packages-only | /*) ;; *) build="$top/$build" ;; esac

# The build tools, the test and benchmark libraries, Qt 6 Widgets, the
# hash and cabinet libraries, Xvfb, a window manager and the X test
# extension's client library for the tests that drive the real programs,
# clang for the fuzz targets, the locale sources a test builds a
# decimal-comma locale from, the message bus and the accessibility bus the
# tests read the programs' windows through as a screen reader does.
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          qt6-base-dev nettle-dev libmspack-dev xvfb xauth openbox libxcb-xtest0-dev locales dbus at-spi2-core)

missing=()
if command -v dpkg-query >/dev/null 2>&1; then
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
else
  echo "setup.sh: no dpkg-query: not a Debian system; make sure these are installed: ${packages[*]}" >&2
fi

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup.sh: these packages are missing: ${missing[*]}" >&2
    echo "setup.sh: installing them needs root, and sudo is not available. As root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "setup.sh: installing ${missing[*]}"
  if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update ||
     ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; then
    echo "setup.sh: could not install ${missing[*]}; install them as root and run this again." >&2
    exit 1
  fi
fi

[[ $build == --packages-only ]] && exit 0
cmake -S "$top" -B "$build" -G Ninja "$@"
cmake --build "$build"
