#!/usr/bin/env bash
# Builds the Debian package, zub_<version>_<arch>.deb, into dist/ (or the
# folder given). Installs the package's build dependencies first, as named in
# debian/control (apt, with sudo when not root). Builds from a copy of the
# files git knows, so neither the build folders nor stray files go in.
# Exit status 3: the build tools could not be installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)

# Build-Depends of debian/control, one name a line, without versions.
mapfile -t deps < <(sed -n '/^Build-Depends:/,/^[A-Z][A-Za-z-]*:/p' "$root/debian/control" \
    | sed '$d; s/^Build-Depends://' | tr ',' '\n' | sed 's/([^)]*)//; s/\s//g' | grep -v '^$' \
    | sed 's/^debhelper-compat$/debhelper/')
"$root/scripts/install-deps.sh" dpkg-dev fakeroot build-essential "${deps[@]}" || exit 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/zub"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$work/zub")
else
    (cd "$root" && tar --exclude='./build*' --exclude=./dist -cf - .) | tar -C "$work/zub" -xf -
fi
cd "$work/zub"
dpkg-checkbuilddeps
DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b
cp "$work"/zub_*.deb "$out/"
ls "$out"/zub_*.deb
