#!/usr/bin/env bash
# Installs the named Debian packages that are missing, for the Windows stage's scripts (the Linux
# build's own list is install-deps.sh). Does nothing when all are present.
# Usage: scripts/install-windows-packages.sh PACKAGE...        (as root, or through sudo)
exec bash "$(dirname "$0")/install-packages.sh" "$@"
