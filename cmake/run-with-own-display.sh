#!/usr/bin/env bash
# Runs a command on a virtual display of its own: window tests run in
# parallel, and a test that clicks or types on its display must never reach
# another test's windows. Xvfb picks a free display number itself
# (-displayfd), so parallel starts cannot collide.
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
# TESSARO_TEST_SCREEN gives another screen (WIDTHxHEIGHTxDEPTH).
Xvfb -displayfd 3 -screen 0 "${TESSARO_TEST_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$fifo"
}
trap cleanup EXIT
display=
if ! read -r -t 30 display <"$fifo" || [[ -z "$display" ]]; then
  echo "run-with-own-display: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
