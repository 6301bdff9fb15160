#!/usr/bin/env bash
# Fails when the log of a configuration and build holds a warning: the
# compiler's or the linker's ("warning:"), CMake's ("CMake Warning", "CMake
# Deprecation Warning") or a package looked for and not found ("Could NOT
# find"); those lines go to the standard error.
#   .ci/quiet_build_log.sh LOG
set -euo pipefail
[[ $# -eq 1 && -r $1 ]] || { echo "usage: $0 LOG (a readable file)" >&2; exit 2; }
found=$(grep -E -e 'warning:' -e 'CMake (Deprecation )?Warning' -e 'Could NOT find' -- "$1" || true)
[[ -z $found ]] && exit 0
echo "the build is not silent: $(grep -c '' <<<"$found") line(s) of $1 warn:" >&2
sed 's/^/  /' <<<"$found" >&2
exit 1
