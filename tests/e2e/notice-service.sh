#!/usr/bin/env bash
# Where the desktop runs a notification service, a save that fails is told
# through it (and not in Zub's own window), and the notice that saving works
# again takes the first one's place and goes by itself while the failure
# stays until closed. A private session bus holds a stand-in
# service that writes down every notice.
#
#   notice-service.sh ZUB DEFAULTS_CHECK NOTIFICATION_PEER   (inside an X session)
set -euo pipefail
zub=$1
check=$2
peer=$3
source "$(dirname "$0")/lib.sh"
bus_pid=
peer_pid=
cleanup_more() {
    [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
}

dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
bus_pid=$(cat "$work/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
"$peer" >"$work/notices.txt" &
peer_pid=$!
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q true && break
    sleep 0.1
done

# Waits up to TRIES tenths of a second for a notice with this summary.
wait_notice() {
    for _ in $(seq "${2:-50}"); do
        grep -q "^[0-9]* [0-9]* $1"$'\t' "$work/notices.txt" && return 0
        sleep 0.1
    done
    return 1
}

write_defaults
start_zub
wait_rest Head
rm "$defaults"
mkdir "$defaults"
read -r x y _ _ < <(geometry Head)
xdotool mousemove $((x + 30)) $((y + 75)) click 1
sleep 0.8
xdotool type --delay 20 "kept in memory"
xdotool key Return
wait_notice "Zub cannot save your notes" || fail "no notice through the service about the failed save"
grep -q "Is a directory" "$work/notices.txt" || fail "the notice does not say why: $(cat "$work/notices.txt")"
if xdotool search --name '^Zub cannot save your notes$' >/dev/null 2>&1; then
    fail "Zub showed its own window although a notification service runs"
fi
rmdir "$defaults"
wait_notice "Zub saves your notes again" 60 || fail "no notice that saving works again"
first=$(awk '/Zub cannot save/ {print $2; exit}' "$work/notices.txt")
replaces=$(awk '/Zub saves your notes again/ {print $1; exit}' "$work/notices.txt")
[ "$replaces" = "$first" ] || fail "the second notice did not take the first one's place ($replaces, not $first)"
# The expire timeout, the last field: 0 keeps a notice until it is closed.
expiry() { awk -F'\t' -v summary="$1" 'index($1, summary) {print $NF; exit}' "$work/notices.txt"; }
[ "$(expiry 'Zub cannot save your notes')" = 0 ] || fail "the failure does not stay: $(cat "$work/notices.txt")"
[ "$(expiry 'Zub saves your notes again')" -gt 0 ] || fail "the all-clear does not go by itself: $(cat "$work/notices.txt")"
grep -q '"kept in memory"' "$defaults" || fail "the text typed while saving failed was not saved"
echo "notice-service: ok"
