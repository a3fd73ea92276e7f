#!/usr/bin/env bash
# brask.exe end to end under Wine, against the Linux brask on the same castle:
#   - the Linux game on a 640 x 480 Xvfb shows the title and a frame for each key of a walk from the
#     gate to the well and its "d" trigger; those screens are the reference;
#   - brask.exe full screen on the display of $DISPLAY (at least 1280 x 960 and less than 1920 x 1440,
#     so scaled exactly 2 x, between black bars) must show each of them scaled 2 x, pixel for
#     pixel, after the same keys;
#   - Alt+Enter gives the centred window with the last frame in its 640 x 480 client area; resized
#     to 1280 x 960 it shows the frame scaled 2 x, and resized back the frame unscaled;
#   - Escape ends it with status 0; without game.txt it says so in a message box and ends with 1;
#   - a castle zip given to it (a zip dropped on brask.exe) plays as the folder; a hostile one ends
#     with its line in a message box and status 1;
#   - brask-tool.exe dump prints what the Linux one prints, for LF and CR LF files; a byte 26 ends
#     the Windows read only.
# Usage: game_e2e_wine.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR   (Wine set up and DISPLAY set by the caller)
set -euo pipefail
win_build=$(realpath "$1")
linux_build=$(realpath "$2")
source_dir=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d /tmp/brask-wine-e2e.XXXXXX)
artefacts="$win_build/e2e"
rm -rf "$artefacts"
mkdir -p "$artefacts"
wine_display=$DISPLAY
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
failures=0
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

shot() {  # DISPLAY FILE
  timeout 20 import -display "$1" -window root "png:$2" 2>/dev/null
}
differing_pixels() {  # A B: how many pixels differ (a large number when the sizes differ)
  compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }' || true
}

# Not called in a command substitution: the server's process id must reach the cleanup.
start_xvfb() {  # WIDTHxHEIGHT: sets started_display
  local fd
  exec {fd}<> <(:)
  # -noreset: else the server resets when its last client leaves (xdotool, say), dropping a
  # connection that is still being set up (the game's, on a busy machine).
  Xvfb -displayfd "$fd" -screen 0 "$1x24" -noreset -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  local number
  read -r -t 20 number <&"$fd"
  started_display=":$number"
}

make_castle() {  # DIR PROGRAM
  mkdir -p "$1"
  cp -r "$source_dir/data/game.txt" "$source_dir/data/img" "$source_dir/data/sfx" "$1/"
  cp "$2" "$1/"
}

# Waits until the screen stops changing and differs from PREVIOUS; saves it as OUT.
wait_for_new_screen() {  # DISPLAY PREVIOUS OUT
  local deadline=$((SECONDS + 30)) last="$work/last.png" now="$work/now.png"
  shot "$1" "$last"
  while [ $SECONDS -lt $deadline ]; do
    sleep 0.3
    shot "$1" "$now"
    if [ "$(differing_pixels "$now" "$last")" = 0 ] && { [ -z "$2" ] || [ "$(differing_pixels "$now" "$2")" != 0 ]; }; then
      cp "$now" "$3"
      return 0
    fi
    cp "$now" "$last"
  done
  return 1
}

# Waits until the screen (cut to GEOMETRY when given) equals EXPECTED exactly; saves what it saw.
wait_for_screen() {  # DISPLAY EXPECTED SAVE_AS [GEOMETRY]
  local deadline=$((SECONDS + ${WAIT_SECONDS:-40})) now="$work/wine.png" diff=""
  while [ $SECONDS -lt $deadline ]; do
    shot "$1" "$now"
    if [ -n "${4:-}" ]; then convert "$now" -crop "$4" +repage "$now"; fi
    diff=$(differing_pixels "$now" "$2")
    if [ "$diff" = 0 ]; then cp "$now" "$3"; return 0; fi
    sleep 0.3
  done
  cp "$now" "$3"
  echo "  $diff pixels differ; saw $3, wanted $2"
  return 1
}

# From the gate: a step north, a turn west, two steps down the passage to the well, and its letter.
keys=(space Up Left Up Up d)

# ---- the reference: the Linux game --------------------------------------------------------------
linux_failed() {  # WHAT
  echo "$1; the Linux game printed:"
  sed 's/^/  /' "$work/linux.out"
  exit 1
}
start_xvfb 640x480
linux_display=$started_display
make_castle "$work/linux" "$linux_build/castle/brask"
# The pointer goes over the window-to-be before the game starts: with focus following the pointer,
# that is where its keys go.
DISPLAY=$linux_display xdotool mousemove 320 240
shot "$linux_display" "$work/bare.png"
DISPLAY=$linux_display SDL_AUDIODRIVER=dummy "$work/linux/brask" >"$work/linux.out" 2>&1 &
linux_pid=$!
pids+=($linux_pid)
wait_for_new_screen "$linux_display" "$work/bare.png" "$artefacts/linux-0.png" ||
  linux_failed "the Linux game showed no title"
previous="$artefacts/linux-0.png"
for i in "${!keys[@]}"; do
  DISPLAY=$linux_display xdotool key "${keys[$i]}"
  wait_for_new_screen "$linux_display" "$previous" "$artefacts/linux-$((i + 1)).png" ||
    linux_failed "the Linux game did not change after ${keys[$i]}"
  previous="$artefacts/linux-$((i + 1)).png"
done
DISPLAY=$linux_display xdotool key Escape
wait "$linux_pid" || linux_failed "the Linux game ended with status $?"

# ---- brask.exe, full screen at 2 x ---------------------------------------------------------------
make_castle "$work/win" "$win_build/castle/brask.exe"
# SDL's disk driver writes sdlaudio.raw into the current folder (a Unix path in SDL_DISKAUDIOFILE
# does not reach the program as a file name it can open).
(cd "$work/win" && SDL_AUDIODRIVER=disk exec wine "$work/win/brask.exe") >"$work/win.out" 2>&1 &
win_pid=$!
pids+=($win_pid)
xdotool mousemove $((screen_width / 2)) $((screen_height / 2))
# A Linux screen as full screen must show it: scaled 2 x, centred between black bars.
full_screen_of() {  # LINUX_SCREEN OUT
  convert "$1" -scale 200% -background black -gravity center -extent "${screen_width}x$screen_height" "$2"
}
full_screen_of "$artefacts/linux-0.png" "$work/want.png"
if WAIT_SECONDS=60 wait_for_screen "$wine_display" "$work/want.png" "$artefacts/wine-0.png"; then
  pass "the title, full screen, is the Linux title scaled 2 x"
else
  fail "the title under Wine"
fi
for i in "${!keys[@]}"; do
  xdotool key "${keys[$i]}"
  full_screen_of "$artefacts/linux-$((i + 1)).png" "$work/want.png"
  if wait_for_screen "$wine_display" "$work/want.png" "$artefacts/wine-$((i + 1)).png"; then
    pass "after key $((i + 1)) (${keys[$i]}) the frame is the Linux frame scaled 2 x"
  else
    fail "after key $((i + 1)) (${keys[$i]})"
  fi
done
last=${#keys[@]}
# The "o" trigger changed the text panel: its frame differs from the one before.
if [ "$(differing_pixels "$artefacts/linux-$last.png" "$artefacts/linux-$((last - 1)).png")" != 0 ]; then
  pass "the letter trigger ${keys[-1]} changed the frame"
else
  fail "the letter trigger ${keys[-1]} changed nothing"
fi

# Alt+Enter: the centred window, its client area the last frame unscaled.
xdotool key alt+Return
sleep 1
window=$(xdotool search --name '^brask$' | head -n 1 || true)
if [ -n "$window" ]; then
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Wine draws the frame itself: equal borders left, right and below, the caption above.
  border=$(( (WIDTH - 640) / 2 ))
  client_x=$((X + border))
  client_y=$((Y + HEIGHT - 480 - border))
  if wait_for_screen "$wine_display" "$artefacts/linux-$last.png" "$artefacts/wine-window.png" "640x480+$client_x+$client_y"; then
    pass "Alt+Enter: a 640 x 480 client area showing the frame unscaled"
  else
    fail "Alt+Enter: the window's client area ($WIDTH x $HEIGHT at $X,$Y)"
  fi
  # Without a window manager the X window is the client area alone (Wine leaves the frame to the
  # manager), while Windows centres the whole window: the client's middle sits half a caption below
  # the screen's. The exact centring of the outer frame is tested in process (window_win32_test).
  centre_x=$((X + WIDTH / 2 - screen_width / 2))
  centre_y=$((Y + HEIGHT / 2 - screen_height / 2))
  if [ "$centre_x" -ge -1 ] && [ "$centre_x" -le 1 ] && [ "$centre_y" -ge 0 ] && [ "$centre_y" -le 16 ]; then
    pass "the window is centred (its client area's middle $centre_x,$centre_y from the screen's)"
  else
    fail "the window is not centred: its client area's middle is $centre_x,$centre_y from the screen's"
  fi
  shot "$wine_display" "$artefacts/wine-window-screen.png"

  # Resized by the player (without a window manager the X window is the client area, and Wine
  # follows its size), centred so that all of it is on the screen.
  resize_client() {  # WIDTH HEIGHT: sets client_x and client_y
    client_x=$(((screen_width - $1) / 2))
    client_y=$(((screen_height - $2) / 2))
    xdotool windowmove "$window" "$client_x" "$client_y" windowsize "$window" "$1" "$2"
  }
  resize_client 1280 960
  convert "$artefacts/linux-$last.png" -scale 200% "$work/want.png"
  if wait_for_screen "$wine_display" "$work/want.png" "$artefacts/wine-window-2x.png" "1280x960+$client_x+$client_y"; then
    pass "resized to 1280 x 960: the frame scaled 2 x, every pixel a sharp 2 x 2 block"
  else
    fail "resized to 1280 x 960"
  fi
  # 1200 x 800: the smooth fit, 1067 x 800 between black bars 66 pixels wide (its pixels are
  # tested in process, against the rule).
  resize_client 1200 800
  convert -size 66x800 xc:black "$work/bar.png"
  if wait_for_screen "$wine_display" "$work/bar.png" "$work/bar-seen.png" "66x800+$client_x+$client_y" &&
    wait_for_screen "$wine_display" "$work/bar.png" "$work/bar-seen.png" "66x800+$((client_x + 1134))+$client_y"; then
    pass "resized to 1200 x 800: black bars beside the smoothly fitted frame"
  else
    fail "resized to 1200 x 800: the bars"
  fi
  shot "$wine_display" "$artefacts/wine-window-smooth-screen.png"
  resize_client 640 480
  if wait_for_screen "$wine_display" "$artefacts/linux-$last.png" "$artefacts/wine-window-back.png" "640x480+$client_x+$client_y"; then
    pass "resized back to 640 x 480: the frame unscaled"
  else
    fail "resized back to 640 x 480"
  fi
else
  fail "no window named brask after Alt+Enter"
  shot "$wine_display" "$artefacts/wine-window-screen.png"
fi

# Escape after the resizing: keys still reach the game.
xdotool key Escape
status=0
timeout 30 tail --pid="$win_pid" -f /dev/null || true
wait "$win_pid" || status=$?
if [ "$status" = 0 ]; then pass "Escape ends brask.exe with status 0"; else fail "Escape: status $status"; fi
audio="$work/win/sdlaudio.raw"
if [ -s "$audio" ] && [ -n "$(tr -d '\0' <"$audio" | head -c 1)" ]; then
  pass "the tune played through SDL ($(stat -c %s "$audio") bytes of audio)"
else
  fail "no audio came out of brask.exe"
fi

# Waits for the game's message box (a window named brask), keeps its picture in SHOT and answers it
# with Return, then waits for PID to end. Sets box_seen (yes or no) and box_status (PID's status).
answer_message_box() {  # PID SHOT
  local pid=$1 shot_file=$2 box=""
  box_seen=no
  box_status=0
  for _ in $(seq 1 100); do
    box=$(xdotool search --name '^brask$' 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.2
  done
  if [ -n "$box" ]; then
    box_seen=yes
    shot "$wine_display" "$shot_file"
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool windowfocus "$box" 2>/dev/null || true
    xdotool key Return
  fi
  timeout 30 tail --pid="$pid" -f /dev/null || kill "$pid" 2>/dev/null || true
  wait "$pid" || box_status=$?
}

# ---- without game.txt -----------------------------------------------------------------------------
rm "$work/win/game.txt"
wine "$work/win/brask.exe" >"$work/missing.out" 2>/dev/null &
missing_pid=$!
pids+=($missing_pid)
answer_message_box "$missing_pid" "$artefacts/wine-missing-game-file.png"
if [ "$box_seen" = yes ]; then pass "a message box tells that game.txt is missing"; else fail "no message box for the missing game.txt"; fi
status=$box_status
if [ "$status" = 1 ]; then pass "a missing game.txt ends with status 1"; else fail "a missing game.txt: status $status"; fi
if grep -q "Can't locate game file!" "$work/missing.out"; then
  pass "the line reached standard output too"
else
  fail "standard output: $(cat "$work/missing.out")"
fi

# ---- a castle zip given to brask.exe (as a zip dropped on it arrives: its path as the argument) ----
zip_dir="$work/zips"
mkdir -p "$zip_dir"
(cd "$source_dir/data" && zip -q -r - game.txt img sfx) >"$zip_dir/Castle Brask.zip"
(cd "$zip_dir" && exec wine "$win_build/castle/brask.exe" "Z:$zip_dir/Castle Brask.zip") >"$work/zip.out" 2>&1 &
zip_pid=$!
pids+=($zip_pid)
xdotool mousemove $((screen_width / 2)) $((screen_height / 2))
# The same title and walk as the folder's, frame for frame: full screen, the Linux screens scaled 2 x.
full_screen_of "$artefacts/linux-0.png" "$work/want.png"
if WAIT_SECONDS=60 wait_for_screen "$wine_display" "$work/want.png" "$artefacts/wine-zip-0.png"; then
  pass "a castle zip: the title is the folder's"
else
  fail "a castle zip: the title"
fi
if [ -n "$(xdotool search --name '^Castle Brask$' 2>/dev/null | head -n 1)" ]; then
  pass "a castle zip: the window is named after the zip"
else
  fail "a castle zip: no window named Castle Brask"
fi
for i in "${!keys[@]}"; do
  xdotool key "${keys[$i]}"
  full_screen_of "$artefacts/linux-$((i + 1)).png" "$work/want.png"
  if wait_for_screen "$wine_display" "$work/want.png" "$artefacts/wine-zip-$((i + 1)).png"; then
    pass "a castle zip: after key $((i + 1)) (${keys[$i]}) the frame is the folder's"
  else
    fail "a castle zip: after key $((i + 1)) (${keys[$i]})"
  fi
done
xdotool key Escape
status=0
timeout 30 tail --pid="$zip_pid" -f /dev/null || kill "$zip_pid" 2>/dev/null || true
wait "$zip_pid" || status=$?
if [ "$status" = 0 ]; then pass "a castle zip: Escape ends it with status 0"; else fail "a castle zip: status $status"; fi

# A zip naming a file outside its folder: its line in a message box and on standard output, status 1.
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w").writestr("../game.txt", "x")' "$zip_dir/evil.zip"
wine "$win_build/castle/brask.exe" "Z:$zip_dir/evil.zip" >"$work/evil.out" 2>/dev/null &
evil_pid=$!
pids+=($evil_pid)
answer_message_box "$evil_pid" "$artefacts/wine-hostile-zip.png"
if [ "$box_seen" = yes ]; then pass "a hostile zip: a message box says why"; else fail "a hostile zip: no message box"; fi
status=$box_status
if [ "$status" = 1 ]; then pass "a hostile zip ends with status 1"; else fail "a hostile zip: status $status"; fi
if [ "$(tr -d '\r' <"$work/evil.out")" = "Z:$zip_dir/evil.zip: This zip names a file outside its own folder (\"../game.txt\"); it was not opened." ]; then
  pass "a hostile zip: its one line on standard output"
else
  fail "a hostile zip: standard output: $(cat "$work/evil.out")"
fi

# ---- brask-tool.exe dump -------------------------------------------------------------------------
tool_exe="$win_build/tools/brask-tool.exe"
linux_tool="$linux_build/tools/brask-tool"
sed 's/\r$//' "$source_dir/data/game.txt" >"$work/lf.txt"
sed 's/\r*$/\r/' "$work/lf.txt" >"$work/crlf.txt"
# A byte 26 after the third event record: the Windows read stops there.
awk 'NR == 19 { printf "%s\032", $0; next } { print }' "$work/lf.txt" >"$work/sub.txt"
head -n 18 "$work/lf.txt" >"$work/cut.txt"
printf '%s' "$(sed -n 19p "$work/lf.txt")" >>"$work/cut.txt"
"$linux_tool" dump "$work/lf.txt" >"$work/linux-lf.dump"
"$linux_tool" dump "$work/sub.txt" >"$work/linux-sub.dump"
"$linux_tool" dump "$work/cut.txt" >"$work/linux-cut.dump"
for name in lf crlf sub; do
  wine "$tool_exe" dump "Z:$work/$name.txt" >"$work/win-$name.dump" 2>/dev/null || fail "brask-tool.exe dump $name.txt failed"
done
if cmp -s "$work/win-lf.dump" "$work/linux-lf.dump"; then pass "dump of an LF file: byte for byte as on Linux"; else fail "dump of an LF file differs"; fi
if cmp -s "$work/win-crlf.dump" "$work/linux-lf.dump"; then pass "dump of a CR LF file: byte for byte as on Linux"; else fail "dump of a CR LF file differs"; fi
if cmp -s "$work/win-sub.dump" "$work/linux-cut.dump" && ! cmp -s "$work/linux-sub.dump" "$work/linux-cut.dump"; then
  pass "a byte 26 ends the Windows read only"
else
  fail "the byte 26 file"
fi
cp "$work"/*.dump "$artefacts/"

echo "Windows end to end: $failures failures; screens in $artefacts"
[ "$failures" = 0 ]
