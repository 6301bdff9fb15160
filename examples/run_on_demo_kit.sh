#!/bin/sh
# Runs a kit client on a copy of the demo kit, registered in a registry file
# of its own, with shared state and locks of its own (removed afterwards).
#   run_on_demo_kit.sh <client> <qzreg> <demo kit directory>
set -eu
client=$1
qzreg=$2
kit=$3
work=$(mktemp -d)
prefix="qzexample$$-"
trap 'rm -rf "$work"; rm -f /dev/shm/"$prefix"*' EXIT
export QZ_REGISTRY="$work/registry.ini" QZ_SHM_PREFIX="$prefix" QZ_LOCK_DIR="$work/locks"
mkdir "$work/locks"
cp -R "$kit" "$work/kit"
sdk='SOFTWARE\Orvia Optics GmbH\Orvia QZ SDK'
"$qzreg" set "$sdk" CurrentVersion 1.0
"$qzreg" set "$sdk\\1.0\\Ini" OrviaRoot "$work/kit"
"$qzreg" set "$sdk\\1.0\\Ini" LogConfFile kyr.ini
"$qzreg" set "$sdk\\1.0\\Ini" PhyConfFile phys.ini
"$qzreg" set "$sdk\\1.0\\Ini" Lang ENG
"$qzreg" set "$sdk\\1.0\\Ini" FirstSetup FALSE
"$client"
