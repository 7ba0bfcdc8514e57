#!/usr/bin/env bash
# 例文作成 in the example browser right after tools/register, driven with the
# mouse and keyboard on a desktop of its own: the editor opens on the chosen
# sub-category, 新規保存 stores the typed example, the browser shows and
# selects it (its 和英ｺﾋﾟｰ puts both texts on the clipboard), and the example is
# in the user's file when the save returns: the editor killed right after it
# loses nothing, and the browser's end keeps it.
# Usage: create_from_browser_test.sh BUILD_FOLDER
source "$(dirname "$0")/../../../testsupport/desktop/desktop_session.sh"
command -v xclip >/dev/null || { echo "xclip is missing (tools/setup installs it)"; exit 77; }
desktop_start "$1"

"$bin/PiloExampleBrowser" >>"$work/programs.log" 2>&1 &
browser_pid=$!
desktop_pids+=($browser_pid)
browser=$(wait_window "例文ブラウザ")
# The sub-category 部品 / 書き出し of the first database: its root, then the keyboard.
xdotool windowactivate --sync "$browser" >/dev/null 2>&1 || true
xdotool mousemove --window "$browser" 70 155 click 1
xdotool key --delay 200 Down Right Down
editor=
for _ in 1 2 3; do
  xdotool mousemove --window "$browser" 110 51 click 1   # 例文作成
  editor=$(wait_window "例文編集ツール" 60) && break
done
[ -n "$editor" ]
editor_pid=$(xdotool getwindowpid "$editor")
xdotool windowactivate --sync "$editor" >/dev/null 2>&1 || true
# Japanese title and text, English title and text.
fields=("330 203:Created title J" "330 300:Created text J" "330 400:Created title E" "330 490:Created text E")
for field in "${fields[@]}"; do
  read -r x y <<<"${field%%:*}"
  xdotool mousemove --window "$editor" "$x" "$y" click 1
  xdotool type --delay 40 "${field#*:}"
done
screenshot examples_create_typed
# 例文 > 新規保存, then 保存 in its dialog.
dialog=
for _ in 1 2 3; do
  xdotool windowactivate --sync "$editor" >/dev/null 2>&1 || true
  xdotool key --delay 300 Escape alt+r h Return
  dialog=$(wait_window "新規例文の保存" 30) && break
done
[ -n "$dialog" ]
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
xdotool key Return
file=$HOME/Merovance/TenzoIP/PiloExampleBrowser/PiloUserExamples.txt
wait_file_line "$file" "Created title J" 60
kill -9 "$editor_pid"
screenshot examples_create_saved
# The browser shows and selects the saved example: both texts to the clipboard.
xdotool windowactivate --sync "$browser" >/dev/null 2>&1 || true
copied=
for _ in $(seq 20); do
  xdotool mousemove --window "$browser" 311 51 click 1   # 和英ｺﾋﾟｰ
  copied=$(timeout 10 xclip -o -selection clipboard 2>/dev/null || true)
  case $copied in *"Created text J"*"Created text E"*|*"Created text E"*"Created text J"*) break ;; esac
  sleep 1
done
case $copied in
  *"Created text J"*) ;;
  *) echo "the browser did not show the saved example; clipboard: '$copied'"; exit 1 ;;
esac
grep -qF "Created text E" <<<"$copied" || { echo "clipboard without the English text: '$copied'"; exit 1; }
# The browser's end keeps it too.
kill -TERM "$browser_pid"
for _ in $(seq 600); do kill -0 "$browser_pid" 2>/dev/null || break; sleep 0.1; done
grep -qF "Created title J" "$file" || { echo "the example is gone from $file"; exit 1; }
[ "$(grep -cF "Created title J" "$file")" -ge 1 ]
echo "ok"
