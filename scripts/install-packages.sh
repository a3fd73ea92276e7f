#!/usr/bin/env bash
# Installs the named Debian packages that are missing. Does nothing when all are present.
# Usage: scripts/install-packages.sh PACKAGE...        (as root, or through sudo)
set -euo pipefail

missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run may hold the lock for a while: wait for it rather than fail.
apt_get=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300)
# The package lists are fetched again when older than an hour: a CI run installs in many steps, and
# each update costs a round of downloads. The stamp is this script's own.
stamp=/var/lib/apt/lists/brask-updated
if [ -z "$(find "$stamp" -mmin -60 2>/dev/null)" ]; then
  "${apt_get[@]}" update -qq
  "${sudo_cmd[@]}" touch "$stamp"
fi
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
