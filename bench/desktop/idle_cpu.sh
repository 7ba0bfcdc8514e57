#!/usr/bin/env bash
# Each desktop program, started as a user starts it and then left alone,
# must use under 1 % of a core: it sleeps until something happens.
# Usage: bench/desktop/idle_cpu.sh [build folder]   (needs Xvfb)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bin=$build/bin
export MEROVANCE_REGISTRY=${MEROVANCE_REGISTRY:-$(mktemp -d)/registry}
MV_BUILD_DIR=$build "$root/tools/register" >/dev/null 2>&1 || true

# A display of our own: the first free number from 90.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
status=0
for program in TenzoQuick TenzoDictViewer PiloExampleBrowser PiloExampleEditor PiloTouch PiloAddinSetup; do
  [ -x "$bin/$program" ] || continue
  "$bin/$program" >/dev/null 2>&1 &
  pid=$!
  sleep 8  # the start's own work (fonts, the engine), slow on a busy machine
  if ! kill -0 "$pid" 2>/dev/null; then echo "$program: ended at start"; status=1; continue; fi
  before=$(ticks "$pid")
  sleep 10
  after=$(ticks "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Per cent of one core over the 10 s.
  percent=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.2f", t * 100 / (hz * 10) }')
  verdict=ok
  if awk -v p="$percent" 'BEGIN { exit !(p >= 1) }'; then verdict=BUSY; status=1; fi
  echo "$program: $percent % of a core while idle ($verdict)"
done
exit $status
