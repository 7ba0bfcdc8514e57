#!/usr/bin/env bash
# Each desktop program, started as a user starts it after tools/register and
# then left alone, must use under 1 % of a core: it sleeps until something
# happens. Runs on a display of its own with a window manager, with a
# registry, a COM runtime folder and a home of its own, so that programs of
# the user or of other runs are neither reached nor disturbed.
# Usage: bench/desktop/idle_cpu.sh [build folder] [program...]   (needs Xvfb, openbox, xdotool;
# a picture of the screen of each program lands in <build>/screenshots/idle_<program>.png
# when ImageMagick's convert is there)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
bin=$build/bin
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(TenzoQuick TenzoDictViewer TenzoOptions PiloExampleBrowser PiloExampleEditor
                                       PiloTouch PiloAddinSetup)
settle=${IDLE_SETTLE_SECONDS:-3}   # after the window shows: the start's last work (fonts, the engine)
measure=${IDLE_MEASURE_SECONDS:-10}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export MEROVANCE_REGISTRY=$work/registry MEROVANCE_OBJECTS=$work/objects
export MEROVANCE_COM_RUNTIME=$work/com XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -p "$MEROVANCE_COM_RUNTIME" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$MEROVANCE_COM_RUNTIME" "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
if ! MV_BUILD_DIR=$build "$root/tools/register" >"$work/register.log" 2>&1; then
  echo "tools/register failed:" >&2
  cat "$work/register.log" >&2
  exit 1
fi

# A display of our own: the first free number from 90.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
else
  echo "openbox is missing (tools/setup installs it): measuring without a window manager" >&2
fi

hz=$(getconf CLK_TCK)
# User and system time of all the program's threads, in clock ticks.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# The program shows a window of its own (a start that ends in an error box
# shows one too: the picture tells).
shows_window() { xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1; }
mkdir -p "$build/screenshots"
status=0
for program in "${programs[@]}"; do
  if [ ! -x "$bin/$program" ]; then echo "$program: not built"; status=1; continue; fi
  "$bin/$program" >"$work/$program.log" 2>&1 &
  pid=$!
  pids+=($pid)
  for _ in $(seq 600); do shows_window "$pid" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if ! kill -0 "$pid" 2>/dev/null; then echo "$program: ended at start"; status=1; continue; fi
  if ! shows_window "$pid"; then echo "$program: no window within 60 s"; status=1; fi
  sleep "$settle"
  before=$(ticks "$pid")
  sleep "$measure"
  after=$(ticks "$pid")
  if command -v convert >/dev/null && command -v xwd >/dev/null; then
    xwd -root -silent | convert xwd:- "$build/screenshots/idle_$program.png" 2>/dev/null || true
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Per cent of one core over the measured time.
  percent=$(awk -v t=$((after - before)) -v hz="$hz" -v s="$measure" 'BEGIN { printf "%.2f", t * 100 / (hz * s) }')
  verdict=ok
  if awk -v p="$percent" 'BEGIN { exit !(p >= 1) }'; then verdict=BUSY; status=1; fi
  echo "$program: $percent % of a core while idle ($verdict)"
done
exit $status
