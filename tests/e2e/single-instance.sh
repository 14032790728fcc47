#!/usr/bin/env bash
# One Zub per config folder, and its command line, in the real program: help,
# version and usage errors without a display; a second launch hands over and
# leaves one head, also from another X display or none; --new-note with and
# without a text; --quit saves what is being typed; a socket left by SIGKILL
# is replaced; a connection from another user is refused and the running Zub
# carries on.
#
#   single-instance.sh ZUB DEFAULTS_CHECK COMMAND_PEER   (inside an X session with a window manager)
#
# ZUB_E2E_SHOTS names a folder for the screenshots (default: discarded).
set -euo pipefail
zub=$1
check=$2
peer=$3
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
write_defaults
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

heads() { xdotool search --name '^Head$' 2>/dev/null | wc -l; }
# The saved texts, one a line.
texts() { "$check" "$defaults" | sed -n '2,$p' | grep -v '^headColor ' | cut -f1; }
has_text() { texts | grep -qxF -- "$1"; }
millis() { date +%s%3N; }
# Runs the program with ARGS, its stderr in $work/err; sets $rc.
run() {
    rc=0
    "$zub" "$@" 2>"$work/err" || rc=$?
}
socket_file() { ls "$XDG_RUNTIME_DIR"/zub-*.sock 2>/dev/null | head -n 1; }

# --- No display, no lock: help, version and usage errors.
rc=0
out=$(env -u DISPLAY "$zub" --help) || rc=$?
[ "$rc" -eq 0 ] && [[ $out == *"--new-note [TEXT]"* ]] && [[ $out == *"--quit"* ]] || fail "--help without DISPLAY: $rc, $out"
out=$(env -u DISPLAY "$zub" --version) || fail "--version without DISPLAY failed"
[[ $out =~ ^zub\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version said: $out"
for args in "--bogus" "stray" "--new-note one two" "--new-note x --quit" "-x"; do
    rc=0
    # shellcheck disable=SC2086 # the words are the arguments
    env -u DISPLAY "$zub" $args 2>"$work/err" || rc=$?
    [ "$rc" -eq 2 ] || fail "zub $args: status $rc, not 2"
    grep -q '^Usage: zub' "$work/err" || fail "zub $args: no usage message: $(cat "$work/err")"
done
# A text that looks like an option: one unknown option, and the way out.
rc=0
env -u DISPLAY "$zub" --new-note "-1 milk" 2>"$work/err" || rc=$?
[ "$rc" -eq 2 ] && grep -qF "'1 milk'" "$work/err" && grep -qF -- "--new-note -- " "$work/err" \
    || fail "zub --new-note '-1 milk': status $rc, $(cat "$work/err")"
[ ! -e "$XDG_CONFIG_HOME/zub/zub.lock" ] || fail "help or a usage error touched the lock"
[ -z "$(socket_file)" ] || fail "help or a usage error made a socket"

run --quit
[ "$rc" -eq 0 ] && grep -q "not running" "$work/err" || fail "--quit with none running: $rc, $(cat "$work/err")"

# --- --new-note TEXT with none running starts Zub with the note.
"$zub" --new-note "First" >>"$work/zub.log" 2>&1 &
pid=$!
wait_rest Head
wait_until 50 has_text First || fail "the first note was not saved: $(texts)"
sock=$(socket_file)
[ -S "$sock" ] || fail "no socket in \$XDG_RUNTIME_DIR"
[ "$(stat -c %a "$sock")" = 600 ] || fail "socket mode $(stat -c %a "$sock")"

# --- A second launch hands over at once and leaves one head.
start=$(millis)
run
took=$(($(millis) - start))
[ "$rc" -eq 0 ] || fail "second launch: status $rc: $(cat "$work/err")"
[ "$took" -lt 1000 ] || fail "second launch took $took ms"
grep -q "already running" "$work/err" || fail "second launch said: $(cat "$work/err")"
# Nothing to poll for: a second head would have shown by now.
sleep 0.5
[ "$(heads)" -eq 1 ] || fail "$(heads) heads after a second launch"
# The lock decides, not the display: a launch with no display at all hands over too.
rc=0
env -u DISPLAY "$zub" 2>"$work/err" || rc=$?
[ "$rc" -eq 0 ] && grep -q "already running" "$work/err" || fail "launch without DISPLAY: $rc, $(cat "$work/err")"
# Nor on a second X display of the same user: no head appears there.
rc=0
"$(dirname "$0")/xvfb-session.sh" -- bash -c '
    "$1" 2>"$2" || exit $?
    sleep 0.5
    [ -z "$(xdotool search --name "^Head\$" 2>/dev/null)" ] || exit 9' _ "$zub" "$work/err" || rc=$?
[ "$rc" -eq 0 ] && grep -q "already running" "$work/err" || fail "launch on a second display: status $rc, $(cat "$work/err")"
[ "$(heads)" -eq 1 ] || fail "$(heads) heads after a launch on a second display"
echo "single-instance: second launch handed over in $took ms"

# --- --new-note TEXT: saved by the time the command returns.
run --new-note "Grüße aus der Shell"
[ "$rc" -eq 0 ] || fail "--new-note TEXT: status $rc: $(cat "$work/err")"
has_text "Grüße aus der Shell" || fail "not saved when --new-note returned: $(texts)"
run --new-note -- "-1 milk"
has_text "-1 milk" || fail "a text after -- was not taken: $(texts)"

# --- --new-note: the editor opens on the new note and takes the typing.
wait_rest Head
run --new-note
[ "$rc" -eq 0 ] || fail "--new-note: status $rc: $(cat "$work/err")"
wait_until 30 editor_open || fail "--new-note opened no editor"
xdotool type --delay 30 "Typed in"
shot editor
xdotool key Return
wait_until 30 has_text "Typed in" || fail "the editor did not take the typing: $(texts)"
[ "$(texts | wc -l)" -eq 4 ] || fail "expected four notes: $(texts)"

# --- Another user: refused, and the running Zub carries on.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
    rc=0
    as_nobody "$zub" --new-note "intruder" 2>"$work/err" || rc=$?
    [ "$rc" -eq 1 ] || fail "another user's zub: status $rc, not 1: $(cat "$work/err")"
    # Past the file modes, straight to the socket: the peer's credentials refuse it.
    chmod 711 "$work" "$XDG_RUNTIME_DIR"
    chmod 666 "$sock"
    answer=$(printf 'new-note 8\nintruder' | as_nobody "$peer" "$sock") || fail "the peer could not connect"
    chmod 600 "$sock"
    chmod 700 "$work" "$XDG_RUNTIME_DIR"
    [[ $answer == "error refused"* ]] || fail "another user's command was answered: $answer"
    grep -q "refused a command from user id 65534" "$work/zub.log" || fail "the refusal was not told: $(cat "$work/zub.log")"
    kill -0 "$pid" || fail "zub died of another user's connection"
    run --new-note "Still mine"
    [ "$rc" -eq 0 ] || fail "after the refusal: status $rc: $(cat "$work/err")"
    ! has_text intruder || fail "another user's note was made"
    echo "single-instance: another user's connection refused"
else
    echo "single-instance: skipping the other user (needs root and a user nobody)"
fi
# A malformed request is answered and changes nothing.
answer=$(printf 'new-note 99\nshort' | "$peer" "$sock")
[[ $answer == "error the text ends early" ]] || fail "malformed request answered: $answer"
kill -0 "$pid" || fail "zub died of a malformed request"

# --- --quit while a note is being typed: gone when the command returns, everything saved.
before=$(texts | wc -l)
run --new-note
wait_until 30 editor_open || fail "--new-note opened no editor before --quit"
xdotool type --delay 30 "Unfinished"
run --quit
[ "$rc" -eq 0 ] || fail "--quit: status $rc: $(cat "$work/err")"
! kill -0 "$pid" 2>/dev/null || fail "zub still runs when --quit returned"
wait "$pid" || fail "zub ended with status $?"
pid=
has_text Unfinished || fail "the text being typed was not saved: $(texts)"
[ "$(texts | wc -l)" -eq $((before + 1)) ] || fail "notes lost on --quit: $(texts)"
[ ! -e "$sock" ] || fail "the socket outlived its Zub"

# --- SIGKILL leaves a stale socket; the next Zub replaces it.
start_zub
sock=$(socket_file)
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=
[ -S "$sock" ] || fail "expected a stale socket after SIGKILL"
"$zub" --new-note "After the crash" >>"$work/zub.log" 2>&1 &
pid=$!
wait_rest Head
wait_until 50 has_text "After the crash" || fail "no note after the crash: $(texts)"
run
[ "$rc" -eq 0 ] && grep -q "already running" "$work/err" || fail "the new socket does not answer: $(cat "$work/err")"
[ "$(heads)" -eq 1 ] || fail "$(heads) heads after the crash"
shot end
run --quit
[ "$rc" -eq 0 ] || fail "last --quit: status $rc"
pid=
echo "single-instance: ok"
