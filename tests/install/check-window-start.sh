#!/usr/bin/env bash
# check-window-start.sh TESSARO MACHINE_SIM: starts the operator program as
# on a desktop, under a window manager on the display it is given (DISPLAY),
# against the machine emulator; once its window has painted and asked the
# machine for its status (the emulator's log shows the query and the
# answer), ends it and checks that nothing reached standard error: no
# toolkit warning or assertion, no drawing library error. Skipped (77)
# without openbox.
set -uo pipefail
tessaro=$1 sim=$2
command -v openbox >/dev/null || { echo "openbox is not installed: skipped"; exit 77; }
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 30 s for a condition, checking every 50 ms.
wait_for() {
  for _ in $(seq 600); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}

# openbox runs its start-up command once it manages the screen.
HOME="$work" openbox --startup "touch $work/wm-ready" >"$work/wm.log" 2>&1 &
pids+=($!)
wait_for '[[ -e "$work/wm-ready" ]]' || { echo "FAIL: openbox did not start: $(cat "$work/wm.log")"; exit 1; }

"$sim" --log "$work/machine.log" >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
wait_for '[[ -s "$work/sim.out" ]]' || { echo "FAIL: the emulator did not start"; exit 1; }
port=$(head -n 1 "$work/sim.out")

mkdir -p "$work/home" "$work/config"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" TESSARO_PORT="$port" \
  "$tessaro" >"$work/out" 2>"$work/err" &
tessaro_pid=$!
pids=("$tessaro_pid" "${pids[@]}")
# The status query (33) and the machine's answer (19): the window is shown
# and has painted.
if ! wait_for 'grep -q " RX .* 33$" "$work/machine.log" 2>/dev/null &&
               grep -q " TX .* 19$" "$work/machine.log"'; then
  echo "FAIL: tessaro never asked the machine for its status"
  cat "$work/err"
  exit 1
fi
# What the toolkit has to say about showing the window comes before that
# first paint.
kill "$tessaro_pid" 2>/dev/null
wait "$tessaro_pid" 2>/dev/null

if [[ -s "$work/err" ]]; then
  echo "FAIL: tessaro wrote on standard error:"
  head -20 "$work/err"
  exit 1
fi
echo "tessaro started under a window manager with nothing on standard error"
