#!/usr/bin/env bash
# Runs a command inside a private headless Wayland session with XWayland and
# always cleans up after it.
#
#   wayland-session.sh --kwin|--mutter -- COMMAND...
#
# --kwin runs KWin (kwin_wayland --virtual, 1280x800), --mutter runs mutter
# (--headless with a 1280x800 virtual monitor), each on a session bus of its
# own (dbus-run-session) and in a runtime folder of its own. The compositor
# starts the command with WAYLAND_DISPLAY and DISPLAY (its XWayland) set;
# ZUB_COMPOSITOR says which compositor it is. The command's exit status is
# the script's; 77 (skipped) when the compositor is not installed or does
# not come up. ZUB_SESSION_LOG names a file that gets the compositor's output
# (default: discarded).
set -uo pipefail

compositor=
case "${1:-}" in
    --kwin) compositor=kwin ;;
    --mutter) compositor=mutter ;;
esac
[ -n "$compositor" ] && [ "${2:-}" = -- ] && [ $# -gt 2 ] \
    || { echo "usage: wayland-session.sh --kwin|--mutter -- COMMAND..." >&2; exit 2; }
shift 2

skip() {
    echo "wayland-session.sh: skipped: $*" >&2
    exit 77
}
program=kwin_wayland
[ "$compositor" = mutter ] && program=mutter
command -v "$program" >/dev/null || skip "$program is not installed (scripts/apt-packages-optional.txt)"
command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed"

log=${ZUB_SESSION_LOG:-/dev/null}
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
trap 'exit 130' INT TERM HUP
export XDG_RUNTIME_DIR=$runtime
export ZUB_COMPOSITOR=$compositor
socket=wayland-zub-$$

# The compositor runs the command and ends with it; the command's status
# goes through a file, since the compositor's own is not the command's, and
# its output straight to ours (KWin would keep it).
inner=$runtime/session-command.sh
{
    echo '#!/usr/bin/env bash'
    echo "exec >>/proc/$$/fd/1 2>>/proc/$$/fd/2"
    printf '%q ' "$@"
    echo
    echo "echo \$? >$(printf %q "$runtime/status")"
} >"$inner"
chmod +x "$inner"

# Both would stay on for ever if the command never ends.
limit=600
if [ "$compositor" = kwin ]; then
    # Debian's kwin_wayland carries a file capability (raising its limits),
    # which some sandboxes refuse to execute: a copy has none.
    kwin=$(command -v kwin_wayland)
    if ! "$kwin" --version >/dev/null 2>&1; then
        cp "$kwin" "$runtime/kwin_wayland"
        kwin=$runtime/kwin_wayland
    fi
    timeout "$limit" dbus-run-session -- env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        "$kwin" --virtual --xwayland --width 1280 --height 800 --socket "$socket" --exit-with-session "$inner" \
        >>"$log" 2>&1
else
    timeout "$limit" dbus-run-session -- mutter --headless --wayland --virtual-monitor 1280x800 --wayland-display "$socket" \
        --sm-disable -- "$inner" >>"$log" 2>&1
fi
[ -s "$runtime/status" ] || skip "$program did not come up or did not run the command"
exit "$(cat "$runtime/status")"
