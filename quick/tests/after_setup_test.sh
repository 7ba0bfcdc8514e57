#!/usr/bin/env bash
# TenzoQuick right after tools/register, driven with the keyboard on a
# desktop of its own: 辞書引き (Ctrl+L on the selected word) opens the
# dictionary viewer with the word's entry, and 共通環境設定 (Alt+O, S) opens the
# common options.
# Usage: after_setup_test.sh BUILD_FOLDER
source "$(dirname "$0")/../../testsupport/desktop/desktop_session.sh"
desktop_start "$1"
export MEROVANCE_DICTCONTROL_LOG=$work/lookups.log

desktop_spawn "$bin/TenzoQuick"
quick=$(wait_window "クイック翻訳")
# The source pane has the focus at start; again until the viewer shows.
viewer=
for _ in 1 2 3; do
  xdotool windowactivate --sync "$quick" >/dev/null 2>&1 || xdotool windowfocus --sync "$quick"
  xdotool key ctrl+a
  xdotool type --delay 50 "dog"
  xdotool key ctrl+a ctrl+l
  viewer=$(wait_window "翻訳辞書ビューワ" 40) && break
done
[ -n "$viewer" ]
wait_file_line "$MEROVANCE_DICTCONTROL_LOG" "dog	dog"
grep -F "dog	dog" "$MEROVANCE_DICTCONTROL_LOG" | grep -qF "犬" || {
  echo "the viewer did not show the entry:"; cat "$MEROVANCE_DICTCONTROL_LOG"; exit 1; }
screenshot quick_after_setup_dictionary

# The menu from the keyboard; again (after closing what opened) until the
# options show, since keys sent while the window was still busy are lost.
options=
for _ in 1 2 3; do
  xdotool windowactivate --sync "$quick" >/dev/null 2>&1 || xdotool windowfocus --sync "$quick"
  xdotool key alt+o s
  options=$(wait_window "共通環境設定" 40) && break
  xdotool key Escape Escape
done
[ -n "$options" ]
screenshot quick_after_setup_options
# The options' sheet, and no message box (which would carry the same title).
shown=$(xdotool search --onlyvisible --name "共通環境設定" | wc -l)
[ "$shown" -eq 1 ] || { echo "$shown windows titled 共通環境設定"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$options")"
[ "$HEIGHT" -gt 300 ] || { echo "the options window is $WIDTH x $HEIGHT: a message box?"; exit 1; }
echo "ok"
