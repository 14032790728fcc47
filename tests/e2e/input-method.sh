#!/usr/bin/env bash
# A real input method, IBus with its plain keyboard engine: a dead key shows
# its accent at the caret until the next letter composes with it, and the
# composed letter is what the note keeps.
#
#   input-method.sh ZUB      (inside an X session with a window manager)
#
# ZUB_E2E_SHOTS names a folder for the screenshots (default: discarded).
set -euo pipefail
zub=$1
source "$(dirname "$0")/lib.sh"
shots=${ZUB_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
# IBus keeps its settings and socket under the home folder and talks over
# a session bus of its own. That bus starts no services on demand: desktop
# portals would mount folders here and outlive the test.
export HOME=$work
bus_pid=
cleanup_more() {
    ibus exit >/dev/null 2>&1
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
}
cat >"$work/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$work/bus.address" 4>"$work/bus.pid" </dev/null >>"$work/bus.log" 2>&1
bus_pid=$(cat "$work/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
ibus-daemon --daemonize --replace --xim </dev/null >>"$work/ibus.log" 2>&1
for _ in $(seq 50); do
    ibus engine xkb:us::eng >/dev/null 2>&1 && break
    sleep 0.1
done
[ "$(ibus engine 2>/dev/null)" = xkb:us::eng ] || fail "IBus did not start"
export QT_IM_MODULE=ibus

write_saved_notes 1 "Caf"
start_zub
wait_rest Head
wait_rest 3
read -r x y w _ < <(geometry 3)
xdotool mousemove $((x + w / 2)) $((y + 20)) click --repeat 2 --delay 150 1
sleep 0.8
xdotool key End
sleep 0.2
editor_picture() { /usr/bin/import -window root -crop "172x20+$((x + 10))+$((y + 10))" "$1"; }
editor_picture "$work/before.png"
# Until the program's input context has reached IBus, a dead key does
# nothing at all: it is pressed again until the accent shows. Each picture
# is taken as long after its key as the first one, so the caret blinks in
# step.
changed=0
for _ in $(seq 20); do
    xdotool key dead_acute
    sleep 0.2
    editor_picture "$work/composing.png"
    changed=$(/usr/bin/compare -metric AE "$work/before.png" "$work/composing.png" null: 2>&1 || true)
    [ "${changed%% *}" -gt 20 ] && break
done
shot composing
[ "${changed%% *}" -gt 20 ] || fail "nothing shown while composing ($changed pixels changed)"
grep -qF '"Caf"' "$defaults" || fail "the accent alone was committed"
xdotool key e Return
for _ in $(seq 30); do
    grep -qF '"Café"' "$defaults" && break
    sleep 0.1
done
grep -qF '"Café"' "$defaults" || fail "the composed letter was not saved: $(grep -o '"content": *"[^"]*"' "$defaults")"
echo "input-method: ok"
