#!/usr/bin/env bash
# Installs whatever is missing from scripts/apt-packages.txt (with sudo when
# not root); with --optional, from scripts/apt-packages-optional.txt instead.
# Quiet when everything is there already.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=$here/apt-packages.txt
[ "${1:-}" = --optional ] && list=$here/apt-packages-optional.txt
mapfile -t wanted < <(grep -v '^\s*#' "$list" | grep -v '^\s*$')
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
