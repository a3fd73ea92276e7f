#!/usr/bin/env bash
# The README holds on a fresh machine: its commands for players and authors, those in the code
# blocks it marks with <!-- readme-test: root user --> (or root alone), are run as written, from a
# copy of this tree, in a login shell (root's PATH has no /usr/games, a user's has), first as root
# and then as an unprivileged user (nobody) with the same copy as their own, each with a home of
# their own. A command that starts the game must show its castle's title on a 640 × 480 Xvfb
# screen, and end with status 0 after Escape twice (the title, then the game); every other command
# must end with status 0. A line "CMD   # as root: OTHER" runs OTHER as root.
# With the packages already there nothing is installed; the game is built once, as root, and the
# user's runs find it built. The Debian package the README installs as root is removed again if it
# was not installed before.
# Usage: scripts/test-readme.sh        (as root for both runs; as a user, that user's run alone)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh xvfb xdotool imagemagick python3

base=$(mktemp -d /tmp/brask-readme.XXXXXX)
chmod 755 "$base"
xvfb_pid=
had_package=$(dpkg-query -W -f='${Status}' brask 2> /dev/null | grep -c 'install ok installed' || true)
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2> /dev/null || true; fi
  if [ "$(id -u)" -eq 0 ] && [ "$had_package" = 0 ] && dpkg-query -W brask > /dev/null 2>&1; then
    dpkg -r brask > /dev/null 2>&1 || true
  fi
  rm -rf "$base"
}
trap cleanup EXIT
fail() { echo "test-readme: $*" >&2; exit 1; }

# The tree as git knows it (committed or not, less what it ignores): what a fresh clone holds.
tree="$base/brask"
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] && printf '%s\0' "$f"
done | tar --null -T - -cf - | tar -xf - -C "$tree"

# The marked blocks: WHO<TAB>COMMAND per command, continuation lines joined.
python3 - README.md > "$base/commands" << 'PY'
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
i = 0
while i < len(lines):
    marker = re.fullmatch(r"<!-- readme-test: ([a-z ]+) -->", lines[i].strip())
    i += 1
    if not marker:
        continue
    who = marker.group(1).split()
    while i < len(lines) and lines[i].strip() == "":
        i += 1
    command = ""
    while i < len(lines) and lines[i].startswith("    "):
        command += lines[i][4:]
        i += 1
        if command.endswith("\\"):
            command = command[:-1]
            continue
        for person in who:
            print(person + "\t" + command)
        command = ""
PY
[ -s "$base/commands" ] || fail "no marked commands in README.md"

source scripts/xvfb-lib.sh
start_xvfb 640x480x24 "$base/xvfb.log" || fail "Xvfb did not start: $(cat "$base/xvfb.log")"

# What each person's login shell runs: every command from the top of the tree, in order.
cat > "$base/runner.sh" << 'RUNNER'
set -u
tree="$1"
commands="$2"
logs="$3"
who="$4"
n=0
titles() { printf '%s\n' "$tree/data/img/kestrand.bmp" "$HOME"/castles/*/img/kestrand.bmp; }
# The screen shows one of the castles' titles, pixel for pixel.
title_shown() {
  # A file of each person's own: the other's screenshot is not theirs to overwrite.
  import -window root "$logs/$who-screen.png" 2> /dev/null || return 1
  local title
  while IFS= read -r title; do
    [ -f "$title" ] || continue
    [ "$(compare -metric AE "$logs/$who-screen.png" "$title" null: 2>&1)" = 0 ] && return 0
  done < <(titles)
  return 1
}
while IFS= read -r command; do
  n=$((n + 1))
  log="$logs/$who-$n.log"
  echo "  $who\$ $command"
  cd "$tree"
  bash -c "$command" > "$log" 2>&1 < /dev/null &
  pid=$!
  window=
  while kill -0 "$pid" 2> /dev/null; do
    window=$(xdotool search --onlyvisible --name . 2> /dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.2
  done
  if [ -n "$window" ]; then
    shown=
    for _ in $(seq 100); do
      title_shown && { shown=1; break; }
      sleep 0.1
    done
    [ -n "$shown" ] || { echo "no castle title on the screen" >> "$log"; kill "$pid"; }
    xdotool windowfocus "$window" key Escape 2> /dev/null   # leaves the title
    sleep 0.5
    xdotool windowfocus "$window" key Escape 2> /dev/null   # ends the game
    for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2> /dev/null && { echo "the game did not end after Escape" >> "$log"; kill "$pid"; }
  fi
  wait "$pid"
  status=$?
  if [ $status -ne 0 ] || grep -q '^no castle title\|^the game did not end' "$log"; then
    tail -n 25 "$log"
    echo "  failed with status $status: $command (log: $log)"
    exit 1
  fi
  [ -z "$window" ] || echo "    played: the title came, Escape twice ended it"
done < "$commands"
RUNNER

run_as() {  # WHO: that person's commands in their login shell
  local who=$1 home="$base/home-$1"
  mkdir -p "$home" "$base/logs"
  chmod 777 "$base/logs"
  sed -n "s/^$who\t//p" "$base/commands" > "$base/commands-$who"
  if [ "$who" = root ]; then
    # The README's word for root, where it gives one.
    sed -i -E 's/^.*#[[:space:]]*as root: (.*)$/\1/' "$base/commands-$who"
  else
    sed -i -E 's/[[:space:]]+#[[:space:]]*as root: .*$//' "$base/commands-$who"
  fi
  echo "== the README's commands as $who ($(wc -l < "$base/commands-$who") commands)"
  local start
  start=$(date +%s)
  local env=(env -i HOME="$home" USER="$who" LOGNAME="$who" DISPLAY=":$display" TERM=dumb
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$home/audio.raw")
  if [ "$who" = root ] || [ "$(id -u)" -ne 0 ]; then
    "${env[@]}" bash -l "$base/runner.sh" "$tree" "$base/commands-$who" "$base/logs" "$who" ||
      fail "a README command failed as $who"
  else
    chown -R nobody:nogroup "$tree" "$home"
    setpriv --reuid=nobody --regid=nogroup --clear-groups "${env[@]}" bash -l "$base/runner.sh" \
      "$tree" "$base/commands-$who" "$base/logs" "$who" || fail "a README command failed as $who"
  fi
  echo "== as $who: $(( $(date +%s) - start )) s"
}

if [ "$(id -u)" -eq 0 ]; then
  run_as root
  run_as user
else
  echo "== not root: the user's commands alone (the root ones need root)"
  grep -P '^user\t' "$base/commands" > /dev/null || fail "no user commands"
  run_as user
fi
echo "== the README's commands ran as written"
