#!/usr/bin/env bash
# Builds the kit and points the registry stand-in at the bundled demo kit,
# in which every component runs without hardware.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cmake -S "$top" -B "$top/build" -G Ninja >/dev/null
cmake --build "$top/build"

reg="$top/build/bin/qzreg"
sdk='SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK'
version=1.0
"$reg" set "$sdk" CurrentVersion "$version"
ini="$sdk\\$version\\Ini"
"$reg" set "$ini" OrviaRoot "$top/kit"
"$reg" set "$ini" LogConfFile "kyr.ini"
"$reg" set "$ini" PhyConfFile "phys.ini"
"$reg" set "$ini" Lang "ENG"
"$reg" set "$ini" FirstSetup "FALSE"

echo "Demo kit root: $top/kit"
echo "Registry stand-in: $("$reg" file)"
