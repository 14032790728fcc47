#!/usr/bin/env bash
# What `cmake --install` puts in place for the command line: the program,
# its manual page (rendered without a warning) and the bash completion of
# its options. Needs no display.
#
#   install-check.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install-check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
zub=$prefix/bin/zub
man=$prefix/share/man/man1/zub.1
completion=$prefix/share/bash-completion/completions/zub
for f in "$zub" "$man" "$completion"; do
    [ -e "$f" ] || fail "not installed: ${f#"$prefix"/}"
done

version=$(env -u DISPLAY "$zub" --version)
grep -qF "Zub ${version#zub }" "$man" || fail "the manual page is not of $version"
warnings=$(groff -man -Tutf8 -ww -z "$man" 2>&1)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
page=$(groff -man -Tutf8 -P-cbou "$man" 2>/dev/null)
for must in --new-note --quit --help --version zub.lock defaults.json XDG_RUNTIME_DIR XDG_CONFIG_HOME QT_SCALE_FACTOR autostart "EXIT STATUS"; do
    [[ $page == *"$must"* ]] || fail "the manual page does not mention $must"
done

# What the shell offers at a point of the command line.
complete_at() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zub; echo "${COMPREPLY[*]}"' _ "$completion" "$@"
}
[ "$(complete_at zub --)" = "--new-note --quit --help --version" ] || fail "completion of --: $(complete_at zub --)"
[ "$(complete_at zub --n)" = "--new-note" ] || fail "completion of --n: $(complete_at zub --n)"
[ -z "$(complete_at zub --new-note '')" ] || fail "the note's text was completed: $(complete_at zub --new-note '')"
echo "install-check: ok"
