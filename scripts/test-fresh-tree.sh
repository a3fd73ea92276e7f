#!/usr/bin/env bash
# CI's install steps on a fresh Debian 12: debootstrap makes a bare bookworm tree (nothing added), a
# copy of this clone goes into it, and every install line that CI's stages run (found by following
# scripts/ci.sh's stage functions through the scripts they start) runs there as root, stage after
# stage as one CI run installs them. Then every command the stages call must be there, and every
# npm lock file's packages must install and load under the Node that Debian installed. A tool the
# scripts use but never install fails here, not on someone's fresh machine after half an hour of
# building.
#
# Usage: scripts/test-fresh-tree.sh [--list] [STAGE...]   (as root: debootstrap and chroot; default:
#                                                        every stage in scripts/ci.sh)
#   --list                prints each stage's install lines and commands, and makes no tree.
#   BRASK_FRESH_TREE=DIR  makes the tree in DIR and keeps it (default: a temporary folder, removed).
#   BRASK_MIRROR=URL      the Debian archive (default http://deb.debian.org/debian).
# Downloads about 0.8 GB and makes a 5.2 GB tree; half an hour or more (README.md has figures).
set -euo pipefail
cd "$(dirname "$0")/.."

# The commands each stage runs, beyond what a bare Debian has, by the name the scripts call them.
declare -A stage_commands=(
  [test]="cmake ctest make g++ pkg-config Xvfb Xorg xdotool openbox nproc"
  [sanitizers]="cmake ctest clang++ nproc"
  [fuzz]="cmake clang++ timeout"
  [bench]="cmake make g++ Xvfb"
  [windows]="x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres
             x86_64-w64-mingw32-ar x86_64-w64-mingw32-ranlib apt-get dpkg-source cmake ctest make
             pkg-config wine wineboot wineserver Xvfb xdotool convert compare import zip unzip timeout
             cmp diff xz patch"
  [web]="emcc em++ emcmake emconfigure emmake node npm chromium cmake ctest make pkg-config apt-get
         dpkg-source xz patch zip python3"
  [package]="dpkg-buildpackage dpkg-checkbuilddeps dpkg-deb dpkg-parsechangelog dh fakeroot lintian
             desktop-file-validate appstreamcli Xvfb xdotool convert compare import identify python3"
  [release]="git diffoscope zip unzip python3 sha256sum gzip tar cmp diff dpkg-buildpackage dpkg-deb
             dpkg-parsechangelog objdump cmake make g++ x86_64-w64-mingw32-g++-posix
             x86_64-w64-mingw32-windres emcc em++ emcmake Xvfb xdotool import compare setpriv apt"
  [readme]="git cmake make g++ dpkg-buildpackage dpkg-deb apt Xvfb xdotool import compare setpriv"
)

# The stages: those named, or every stage scripts/ci.sh runs by default.
ci_stages() { sed -n 's/^stages=(\(.*\))$/\1/p' scripts/ci.sh; }
list=0
if [ "${1:-}" = --list ]; then list=1; shift; fi
stages=("$@")
# shellcheck disable=SC2207  # the list is words
[ ${#stages[@]} -gt 0 ] || stages=($(ci_stages))
for stage in "${stages[@]}"; do
  if [ -z "${stage_commands[$stage]+set}" ]; then
    echo "test-fresh-tree: no command list for stage '$stage': add one to stage_commands" >&2
    exit 2
  fi
done

# The scripts a script starts (bash, source or exec of scripts/… or tests/…), the install scripts
# apart: those are what the fresh tree runs.
started_scripts() {  # FILE
  grep -oE '(bash|source|\.) (scripts|tests)/[A-Za-z0-9_/.-]+\.sh' "$1" | awk '{ print $2 }' |
    grep -v '^scripts/install-' | sort -u
}

# Every install line of a stage: in its function in ci.sh and in every script it starts, followed
# to the end. Lines continued with a backslash are joined.
install_lines() {  # STAGE
  local todo seen="" file
  # The stage's function, on one line or over several up to its closing brace.
  todo=$(awk -v name="stage_$1()" 'index($0, name) == 1 { on = 1 } on { print } on && /}[[:space:]]*$/ { exit }' scripts/ci.sh |
    grep -oE '(scripts|tests)/[A-Za-z0-9_/.-]+\.sh' || true)
  while [ -n "$todo" ]; do
    file=${todo%%$'\n'*}
    [ "$file" = "$todo" ] && todo="" || todo=${todo#*$'\n'}
    case " $seen " in *" $file "*) continue ;; esac
    seen="$seen $file"
    sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$file" | grep -E '^\s*bash scripts/install-[a-z-]+\.sh' | sed 's/^\s*//' || true
    todo=$(printf '%s\n%s' "$todo" "$(started_scripts "$file")" | sed '/^$/d')
  done
}

if [ "$list" = 1 ]; then
  for stage in "${stages[@]}"; do
    echo "$stage:"
    install_lines "$stage" | sed 's/^/  install: /'
    echo "  commands:" ${stage_commands[$stage]}
  done
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "test-fresh-tree: run as root (debootstrap and chroot need it)" >&2
  exit 2
fi
bash scripts/install-packages.sh debootstrap

tree=${BRASK_FRESH_TREE:-}
keep=1
if [ -z "$tree" ]; then
  tree=$(mktemp -d /var/tmp/brask-fresh.XXXXXX)
  keep=0
fi
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  # Never into a mount that is still there.
  if [ "$keep" = 0 ] && ! grep -q " $tree/" /proc/mounts; then rm -rf --one-file-system "$tree"; fi
}
trap cleanup EXIT
mount_into() {  # TYPE-OR-BIND SOURCE TARGET
  mkdir -p "$tree$3"
  if [ "$1" = bind ]; then mount --bind "$2" "$tree$3"; else mount -t "$1" "$2" "$tree$3"; fi
  mounted+=("$tree$3")
}

started=$SECONDS
if [ ! -x "$tree/bin/bash" ]; then
  echo "== debootstrap bookworm into $tree"
  debootstrap bookworm "$tree" "${BRASK_MIRROR:-http://deb.debian.org/debian}" >"$tree.debootstrap.log" 2>&1 ||
    { tail -n 20 "$tree.debootstrap.log" >&2; exit 1; }
  rm -f "$tree.debootstrap.log"
fi
bootstrapped=$SECONDS

mount_into proc proc /proc
mount_into bind /dev /dev
mount_into bind /dev/pts /dev/pts
mount_into sysfs sysfs /sys
cp /etc/resolv.conf "$tree/etc/resolv.conf"
# No services start inside the tree.
printf '#!/bin/sh\nexit 101\n' >"$tree/usr/sbin/policy-rc.d"
chmod +x "$tree/usr/sbin/policy-rc.d"
# A tree thrown away after the test needs no fsync after every file dpkg unpacks.
echo force-unsafe-io >"$tree/etc/dpkg/dpkg.cfg.d/brask-unsafe-io"

# The clone as git knows it (committed or not, less what it ignores), or all of it but the builds.
rm -rf "$tree/brask"
mkdir -p "$tree/brask"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
  done | tar --null -T - -cf - | tar -xf - -C "$tree/brask"
else
  tar --exclude='./build*' --exclude=node_modules -cf - . | tar -xf - -C "$tree/brask"
fi

# The network's own setup comes along, as it would on a fresh machine on this network: its proxies,
# and the extra certificate authority Node is told to trust where the network inspects TLS.
network_env=()
for variable in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
  [ -z "${!variable:-}" ] || network_env+=("$variable=${!variable}")
done
if [ -f "${NODE_EXTRA_CA_CERTS:-}" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$tree/etc/brask-network-ca.crt"
  network_env+=(NODE_EXTRA_CA_CERTS=/etc/brask-network-ca.crt)
fi

in_tree() {  # COMMAND LINE (run by bash in the clone's copy, as root with a login's PATH)
  chroot "$tree" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 "${network_env[@]}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "cd /brask && $1"
}

failures=0
for stage in "${stages[@]}"; do
  stage_started=$SECONDS
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    echo "== $stage: $line"
    in_tree "$line" || { echo "test-fresh-tree: $stage: '$line' failed" >&2; failures=$((failures + 1)); }
  done < <(install_lines "$stage")
  echo "== $stage: installs took $((SECONDS - stage_started)) s"
done
installed=$SECONDS

for stage in "${stages[@]}"; do
  missing=$(in_tree "for c in ${stage_commands[$stage]//$'\n'/ }; do command -v \"\$c\" >/dev/null || echo \"\$c\"; done")
  if [ -n "$missing" ]; then
    echo "test-fresh-tree: $stage runs commands its install steps leave out:" $missing >&2
    failures=$((failures + 1))
  else
    echo "== $stage: every command is there"
  fi
done

# Every npm lock file's packages, installed as the stages install them, then loaded, and every
# module that Node runs in the tests and benchmarks parsed, by the Node that Debian installed.
if [[ " ${stages[*]} " == *" web "* ]]; then
  echo "== web: Node $(in_tree 'node --version'), npm $(in_tree 'npm --version')"
  while IFS= read -r lock; do
    folder=$(dirname "$lock")
    echo "== web: npm ci in $folder"
    in_tree "cd $folder && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error && \
      node --input-type=module -e \"import fs from 'node:fs'; \
        for (const name of Object.keys(JSON.parse(fs.readFileSync('package.json')).dependencies || {})) await import(name)\"" ||
      { echo "test-fresh-tree: $folder's packages do not install or load under Debian's Node" >&2; failures=$((failures + 1)); }
  done < <(cd "$tree/brask" && find . -name package-lock.json -not -path '*/node_modules/*' | sed 's|^\./||' | sort)
  while IFS= read -r module; do
    in_tree "node --check $module" ||
      { echo "test-fresh-tree: Debian's Node cannot parse $module" >&2; failures=$((failures + 1)); }
  done < <(cd "$tree/brask" && find tests bench tools scripts -name '*.mjs' -not -path '*/node_modules/*' 2>/dev/null | sort)
fi

echo "test-fresh-tree: debootstrap $((bootstrapped - started)) s, installs $((installed - bootstrapped)) s," \
  "checks $((SECONDS - installed)) s; the tree takes $(du -sx --block-size=1M "$tree" | cut -f1) MB"
if [ "$failures" -gt 0 ]; then
  echo "test-fresh-tree: $failures failures" >&2
  exit 1
fi
echo "test-fresh-tree: every stage's commands are installed by its own scripts"
