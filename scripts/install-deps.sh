#!/usr/bin/env bash
# Installs whatever is missing from scripts/apt-packages.txt, or of the
# packages named on the command line; with --optional, from
# scripts/apt-packages-optional.txt (with sudo when not root). Quiet when
# everything is there already.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --optional ]; then
    mapfile -t wanted < <(grep -v '^\s*#' "$here/apt-packages-optional.txt" | grep -v '^\s*$')
elif [ $# -gt 0 ]; then
    wanted=("$@")
else
    mapfile -t wanted < <(grep -v '^\s*#' "$here/apt-packages.txt" | grep -v '^\s*$')
fi
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${missing[@]}"
