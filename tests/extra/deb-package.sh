#!/usr/bin/env bash
# The Debian package: builds it (scripts/build-deb.sh), checks its file list
# against tests/extra/deb-contents.txt, runs lintian, appstreamcli and
# desktop-file-validate on it, installs and purges it in a throwaway root
# (nothing may stay behind), and starts the unpacked program under Xvfb to see
# its head come to rest with the resources of the installed layout.
# Skips, saying why, where the build tools cannot be installed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/extra
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb-package: FAIL: $*" >&2; exit 1; }

"$root/scripts/build-deb.sh" "$work/dist" >"$work/build.log" 2>&1
case $? in
    0) ;;
    3) echo "deb-package: SKIP: the package build tools cannot be installed here"; exit 0 ;;
    *) tail -n 40 "$work/build.log"; fail "the package does not build" ;;
esac
deb=$(ls "$work"/dist/zub_*.deb)
echo "deb-package: built $(basename "$deb")"

# Paths only: sizes and dates change with every build.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./||; s|/$||' | grep -v '^$' | sort >"$work/contents.txt"
diff -u "$here/deb-contents.txt" "$work/contents.txt" || fail "the package's files differ from tests/extra/deb-contents.txt"

"$root/scripts/install-deps.sh" lintian appstream desktop-file-utils >"$work/tools.log" 2>&1 \
    || { cat "$work/tools.log"; fail "cannot install lintian, appstream and desktop-file-utils"; }
lintian --fail-on error,warning "$deb" || fail "lintian"
unpacked=$work/unpacked
dpkg -x "$deb" "$unpacked"
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop || fail "desktop-file-validate"

# Every icon is drawn at the size its folder names.
for png in "$unpacked"/usr/share/icons/hicolor/*/apps/*.png; do
    want=$(basename "$(dirname "$(dirname "$png")")")
    got=$(identify -format '%wx%h' "$png")
    [ "$got" = "$want" ] || fail "$png is $got, not $want"
done

# Install and purge in a root of its own: afterwards only dpkg's own records remain.
target=$work/target
mkdir -p "$target"/var/lib/dpkg/{info,updates,triggers}
touch "$target"/var/lib/dpkg/status
dpkg_here=(dpkg --root="$target" --force-depends --force-script-chrootless --log=/dev/null)
"${dpkg_here[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
[ -x "$target/usr/bin/zub" ] || fail "no /usr/bin/zub after installing"
"${dpkg_here[@]}" --purge zub >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge"; }
left=$(cd "$target" && find . -mindepth 1 ! -type d ! -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left behind after purging: $left"

# The unpacked program finds its resources beside itself, as installed.
wrapper=$work/zub
printf '#!/bin/sh\nunset ZUB_RESOURCES_DIR\nexec "%s" "$@" 2>>"%s"\n' "$unpacked/usr/bin/zub" "$work/stderr" >"$wrapper"
chmod +x "$wrapper"
ZUB_SHOT_DIR=$work "$root/tests/e2e/xvfb-session.sh" --wm -- "$root/tests/e2e/head-rests.sh" "$wrapper" \
    || { cat "$work/stderr" 2>/dev/null; fail "the installed program's head does not come to rest"; }
if grep -i 'resource' "$work/stderr" 2>/dev/null; then
    fail "the installed program misses resources"
fi
echo "deb-package: PASS"
