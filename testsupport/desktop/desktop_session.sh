# Sourced by the tests that drive the real desktop programs as a user does:
# after tools/register alone, on a display of the test's own (Xvfb) with a
# window manager (openbox), with a registry, a COM runtime folder and a home
# of the test's own. Needs Xvfb, openbox and xdotool (tools/setup installs
# them); a missing one skips the test (exit 77).
#   desktop_start BUILD_FOLDER     the session; $bin, $work, $shots are set
#   wait_window TITLE [SECONDS]     the id of a shown window whose title holds TITLE
#   wait_file_line FILE TEXT [SECONDS]
#   screenshot NAME                 the screen as $shots/NAME.png
set -euo pipefail

desktop_pids=()
desktop_cleanup() {
  local pid
  for pid in "${desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${desktop_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${work:-}" ] && rm -rf "$work"
}
trap desktop_cleanup EXIT

# A program of the session, ended with it.
desktop_spawn() {
  "$@" >>"$work/programs.log" 2>&1 &
  desktop_pids+=($!)
}

desktop_start() {
  local build program
  build=$(cd "$1" && pwd)
  for program in Xvfb openbox xdotool; do
    command -v "$program" >/dev/null || { echo "$program is missing (tools/setup installs it)"; exit 77; }
  done
  bin=$build/bin
  shots=$build/screenshots
  mkdir -p "$shots"
  work=$(mktemp -d)
  export MEROVANCE_REGISTRY=$work/registry MEROVANCE_OBJECTS=$work/objects
  export MEROVANCE_COM_RUNTIME=$work/com XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
  export XDG_CONFIG_HOME=$work/home/.config
  mkdir -p "$MEROVANCE_COM_RUNTIME" "$XDG_RUNTIME_DIR" "$HOME"
  chmod 700 "$MEROVANCE_COM_RUNTIME" "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM MEROVANCE_LOCAL_SERVERS
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  MV_BUILD_DIR=$build "$root/tools/register" >"$work/register.log" 2>&1 || {
    echo "tools/register failed:"; cat "$work/register.log"; exit 1; }
  # Xvfb takes a free display number itself and names it, so that runs side
  # by side never share one.
  local display= _
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  desktop_pids+=($!)
  for _ in $(seq 600); do
    display=$(tr -dc 0-9 <"$work/display")
    [ -n "$display" ] && break
    kill -0 "${desktop_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] || { echo "no display could be started"; exit 1; }
  export DISPLAY=":$display"
  desktop_spawn openbox
}

wait_window() {
  local title=$1 limit=${2:-120} id _
  for _ in $(seq $((limit * 5))); do
    id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  echo "no window titled '$title' within $limit s" >&2
  return 1
}

wait_file_line() {
  local file=$1 text=$2 limit=${3:-120} _
  for _ in $(seq $((limit * 5))); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.2
  done
  echo "no line with '$text' in $file within $limit s" >&2
  return 1
}

screenshot() {
  if command -v import >/dev/null; then import -window root "$shots/$1.png" 2>/dev/null || true; fi
}
