#!/usr/bin/env bash
# check-window-start.sh TESSARO: starts the operator program under a window
# manager, as on a desktop, on the display it is given (DISPLAY), lets it
# take its pictures of the main window and every dialog (it ends by itself
# then), and checks that nothing but its own report of the missing machine
# line reached standard error: no toolkit warning or assertion, no drawing
# library error. Skipped (77) without openbox.
set -uo pipefail
tessaro=$1
command -v openbox >/dev/null || { echo "openbox is not installed: skipped"; exit 77; }
work=$(mktemp -d)
wm=
cleanup() {
  [[ -n "$wm" ]] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# openbox runs its start-up command once it manages the screen.
mkfifo "$work/ready"
HOME="$work" openbox --startup "sh -c 'echo ready >$work/ready'" >"$work/wm.log" 2>&1 &
wm=$!
if ! read -r -t 30 _ <"$work/ready"; then
  echo "FAIL: the window manager did not start: $(cat "$work/wm.log")"; exit 1
fi

mkdir -p "$work/home" "$work/config"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" TESSARO_PORT=/nonexistent/tessaro-port \
  TESSARO_SCREENSHOT_DIR="$work/shots" timeout 120 "$tessaro" >"$work/out" 2>"$work/err"
status=$?
failures=0
[[ $status -eq 0 ]] || { echo "FAIL: tessaro ended with status $status"; failures=1; }
[[ -s "$work/shots/main-window.png" ]] || { echo "FAIL: no picture of the main window"; failures=1; }
others=$(grep -v "^tessaro: " "$work/err")
if [[ -n "$others" ]]; then
  echo "FAIL: standard error holds more than tessaro's own lines:"
  echo "$others" | head -20
  failures=1
fi
[[ $failures -eq 0 ]] && echo "tessaro started under a window manager with a clean standard error"
exit $failures
