#!/usr/bin/env bash
# Installs the Debian packages Brask needs to build, run and test. Does nothing when all are present.
# Usage: scripts/install-deps.sh        (as root, or through sudo)
set -euo pipefail

packages=(
  # build
  g++ cmake pkg-config make
  # window, keys and pointer
  libx11-dev libxext-dev libxrandr-dev libxrender-dev libxtst-dev libxfixes-dev
  # audio: output, tracker modules, Ogg Vorbis
  libsdl2-dev libopenmpt-dev libvorbis-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
  xvfb xdotool x11-utils xserver-xorg-core xserver-xorg-video-dummy openbox
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
