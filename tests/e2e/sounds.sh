#!/usr/bin/env bash
# The sounds through a real sound server: PulseAudio with a null sink in this
# test's own runtime folder, its monitor recorded with parec.
#   - The four sounds played one after another arrive as four distinct
#     sounds, each of its own file's length.
#   - A hundred sounds started in a row hold the caller for less than a tick.
#   - While 30 notes land with sound on, no gravity tick waits for a sound.
#   - With "useSound" no nothing plays, the window-gone sound included.
#
#   sounds.sh ZUB DESKTOP_TESTS      (inside an X session; ZUB_RESOURCES_DIR set)
set -euo pipefail
zub=$1
desktop_tests=$2
here=$(dirname "$0")
source "$here/lib.sh"
pulse=
recorder=
cleanup_more() {
    [ -n "$recorder" ] && kill "$recorder" 2>/dev/null
    [ -n "$pulse" ] && kill "$pulse" 2>/dev/null
}
command -v pulseaudio >/dev/null && command -v parec >/dev/null || fail "needs pulseaudio and parec (pulseaudio-utils)"
sounds=$ZUB_RESOURCES_DIR

# A server of our own (its null sink without rewinds: a sink that rewinds to
# start a sound at once has already handed the silence before it to the
# monitor, and the recording would lose the first sound after a quiet spell), found through XDG_RUNTIME_DIR by the program, parec
# and pactl; no session bus and no X display, so it starts no helpers.
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
unset PULSE_SERVER
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disable-shm=yes --use-pid-file=no --log-target=file:"$work/pulse.log" \
    -L "module-null-sink sink_name=zub_test rate=44100 channels=1 norewinds=1" -L module-native-protocol-unix &
pulse=$!
for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
done
pactl info >/dev/null 2>&1 || fail "the sound server did not start"
pactl set-default-sink zub_test

record() {
    parec --device=zub_test.monitor --format=s16le --rate=44100 --channels=1 --raw "$work/$1.raw" &
    recorder=$!
    # Until parec is connected and recording: its file starts to grow.
    for _ in $(seq 100); do
        [ -s "$work/$1.raw" ] && return 0
        sleep 0.05
    done
    fail "parec records nothing"
}
stop_recording() {
    sleep 0.4
    kill "$recorder"
    wait "$recorder" 2>/dev/null || true
    recorder=
}

# Gravity ticks from the program's log until none came for a second.
wait_ticks_end() {
    local last=-1 now
    for _ in $(seq 300); do
        now=$(wc -l <"$1")
        [ "$now" -gt 0 ] && [ "$now" -eq "$last" ] && return 0
        last=$now
        sleep 1
    done
    fail "the notes never came to rest"
}

# --- The four sounds, one after another.
record four
ZUB_DEBUG=sound ZUB_TEST_SOUND_SERVER=1 "$desktop_tests" --gtest_filter='SoundServer.TheFourSounds*' >"$work/four.log" 2>&1 \
    || { cat "$work/four.log" >&2; fail "playing the four sounds failed"; }
stop_recording
"$here/sound-bursts.py" "$work/four.raw" "$sounds/sound-7.wav" "$sounds/sound-8.wav" \
    "$sounds/sound-12.wav" "$sounds/sound-15.wav" || fail "the four sounds did not arrive as played"

# --- A burst of sounds costs the caller next to nothing.
ZUB_TEST_SOUND_SERVER=1 "$desktop_tests" --gtest_filter='SoundServer.AHundred*' >"$work/burst.log" 2>&1 \
    || { cat "$work/burst.log" >&2; fail "a burst of sounds held the caller"; }

# --- 30 notes landing with sound on: ticks keep their pace.
write_saved_notes 30
sed -i 's/"useSound": false/"useSound": true/' "$defaults"
record landing
: >"$work/ticks.txt"
export ZUB_DEBUG=tick ZUB_LOG_FILE=$work/ticks.txt
start_zub
unset ZUB_DEBUG ZUB_LOG_FILE
wait_ticks_end "$work/ticks.txt"
stop_recording
heard=$("$here/sound-bursts.py" "$work/landing.raw" | wc -l)
[ "$heard" -gt 0 ] || fail "30 notes landed with sound on and nothing was heard"
# The longest wait between two ticks while the notes fell. Starting a sound
# waits for the server, about a millisecond, and the landing of 30 notes
# starts a hundred sounds within a tick or two: started from the loop's own
# thread they held it 60 to 120 ms; quiet, the waits stay near the tick's 20.
longest=$(awk 'NR > 1 { d = $NF - prev; if (d > m) m = d } { prev = $NF } END { printf "%.0f", m * 1000 }' "$work/ticks.txt")
ticks=$(wc -l <"$work/ticks.txt")
echo "sounds: 30 notes landed in $ticks ticks, sound heard in $heard stretches; longest wait between ticks $longest ms"
[ "$longest" -lt 80 ] || fail "a tick waited $longest ms while sounds played"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# --- Sound off: nothing, not even when a window flies off the screens.
write_saved_notes 2
record silent
start_zub
wait_rest Head
read -r x y _ _ < <(geometry 3)
shift_click_away $((x + 20)) $((y + 20)) 3 || fail "the deleted note did not go"
stop_recording
heard=$("$here/sound-bursts.py" "$work/silent.raw" | wc -l)
[ "$heard" -eq 0 ] || fail "with sound off $heard sounds were heard"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "sounds: ok"
