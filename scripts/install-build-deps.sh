#!/usr/bin/env bash
# Installs the tools that build the Debian package and whatever debian/control asks for that is not
# here yet. Does nothing when all are present.
# Usage: scripts/install-build-deps.sh        (as root, or through sudo)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh dpkg-dev debhelper fakeroot
unmet=$(dpkg-checkbuilddeps debian/control 2>&1 | sed -n 's/.*Unmet build dependencies: //p' |
  sed -E 's/\([^)]*\)//g; s/\|[^ ]*//g') || true
# shellcheck disable=SC2086  # one word per package
[ -z "$unmet" ] || bash scripts/install-packages.sh $unmet
