#!/usr/bin/env bash
# The Debian package as a player meets it: built by scripts/build-deb.sh, passed by Debian's own
# checkers (lintian, desktop-file-validate, appstreamcli), installed, its menu entry found the way
# a desktop finds it, and the game started from that entry under Xvfb until the sample castle's
# title picture is on the screen, pixel for pixel; then Escape twice ends it.
# Usage: scripts/test-package.sh [OUTDIR]   (default build-deb)
#   As root the package is installed into the system with dpkg -i and started from its menu entry;
#   otherwise it is unpacked into a temporary root and /usr/games/brask is run from there.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build-deb}"
bash scripts/install-packages.sh lintian desktop-file-utils appstream xvfb xdotool imagemagick python3-gi

deb=$(bash scripts/build-deb.sh "$out" | tail -1)
changes="${deb%.deb}.changes"
version=$(dpkg-deb -f "$deb" Version)
echo "== built $deb"

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2> /dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "test-package: $*" >&2; exit 1; }

echo "== lintian"
# Every warning left is explained in debian/brask.lintian-overrides; a new one fails here.
lintian --fail-on error,warning --display-info "$changes" 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error,warning "$changes" > /dev/null 2>&1 || fail "lintian found errors or warnings"

root="$work/root"
dpkg-deb -x "$deb" "$root"
echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/brask.desktop" || fail "desktop entry"
echo "== appstreamcli validate"
# --no-net: the screenshots' addresses are checked for their form, not fetched.
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "AppStream metadata"

echo "== contents"
for size in 48 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/brask.png"
  [ "$(/usr/bin/identify -format '%m %wx%h' "$icon")" = "PNG ${size}x${size}" ] || fail "icon $icon"
done
for page in man6/brask.6.gz man1/brask-tool.1.gz; do
  [ -s "$root/usr/share/man/$page" ] || fail "no manual page $page"
done
[ "$(readlink "$root/usr/games/brask")" = ../lib/brask/brask ] || fail "/usr/games/brask is no link to the program"
[ "$(readlink "$root/usr/bin/brask-tool")" = ../lib/brask/brask-tool ] || fail "/usr/bin/brask-tool is no link to the tool"
grep -q "CC-BY-SA-4.0" "$root/usr/share/doc/brask/copyright" || fail "the font's licence is missing from copyright"

if [ "$(id -u)" -eq 0 ]; then
  echo "== dpkg -i"
  dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
  prefix=
  data_dirs=/usr/local/share:/usr/share
else
  echo "== not root: playing from the unpacked package in $root"
  prefix="$root"
  data_dirs="$root/usr/share"
fi
game="$prefix/usr/games/brask"
"$game" --version | grep -qx "brask $version" || fail "$game --version does not say brask $version"
brask_tool="$prefix/usr/bin/brask-tool"
"$brask_tool" check "$prefix/usr/lib/brask" > "$work/check.log" 2>&1 || { cat "$work/check.log"; fail "brask-tool check of the installed castle"; }

echo "== the menu entry"
# What a desktop's menu does: the entry found by its id on XDG_DATA_DIRS.
entry=$(XDG_DATA_DIRS="$data_dirs" /usr/bin/python3 - << 'PY'
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
app = Gio.DesktopAppInfo.new("brask.desktop")
if app is None:
    raise SystemExit("no desktop entry brask.desktop")
print(app.get_name(), "|", app.get_categories(), "|", app.get_executable(), "|", app.get_string("Icon"), "|", app.get_filename())
PY
) || fail "the menu entry was not found"
echo "$entry"
case "$entry" in "Castle Brask | Game;AdventureGame; | /usr/games/brask | brask | "*) ;; *) fail "unexpected entry: $entry" ;; esac

echo "== playing under Xvfb"
source scripts/xvfb-lib.sh
start_xvfb 640x480x24 "$work/xvfb.log" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display" SDL_AUDIODRIVER=dummy

if [ -z "$prefix" ]; then
  # Started by the menu entry itself, as a click on it starts the game. The game inherits the
  # launcher's output, so that goes to a file: a pipe would stay open as long as the game runs.
  XDG_DATA_DIRS="$data_dirs" /usr/bin/python3 - > "$work/launched" 2>&1 << 'PY'
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
app = Gio.DesktopAppInfo.new("brask.desktop")
pids = []
app.launch_uris_as_manager([], None, GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                           None, None, lambda _app, pid, *rest: pids.append(pid), None)
print(pids[0])
PY
  game_pid=$(head -1 "$work/launched")
  case "$game_pid" in '' | *[!0-9]*) fail "the menu entry did not start the game: $(cat "$work/launched")" ;; esac
else
  "$game" > "$work/game.log" 2>&1 &
  game_pid=$!
fi

window=$(timeout 20 xdotool search --sync --name '^brask$' | head -1) || fail "no window named brask"
/usr/bin/convert data/img/kestrand.bmp "$work/title.png"
shown=
for _ in $(seq 100); do
  /usr/bin/import -window root "$work/screen.png" 2> /dev/null || true
  if [ "$(/usr/bin/compare -metric AE "$work/screen.png" "$work/title.png" null: 2>&1 || true)" = 0 ]; then
    shown=1
    break
  fi
  sleep 0.1
done
mkdir -p "$out"
cp "$work/screen.png" "$out/package-title.png"
[ -n "$shown" ] || fail "the title picture did not come on the screen (see $out/package-title.png)"
echo "the title is on the screen: $out/package-title.png"

xdotool windowfocus "$window" key Escape   # leaves the title
sleep 0.5
xdotool windowfocus "$window" key Escape   # leaves the game
for _ in $(seq 100); do
  kill -0 "$game_pid" 2> /dev/null || break
  [ -e "/proc/$game_pid/stat" ] && [ "$(cut -d' ' -f3 "/proc/$game_pid/stat")" = Z ] && break
  sleep 0.1
done
if kill -0 "$game_pid" 2> /dev/null && [ "$(cut -d' ' -f3 "/proc/$game_pid/stat")" != Z ]; then
  fail "the game did not end after Escape"
fi
game_pid=
echo "package test passed: brask $version"
