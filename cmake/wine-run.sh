#!/usr/bin/env bash
# Runs a Windows test program under Wine for ctest. Wine's console gives CR LF line ends; the test
# lists and reports are read as Linux text, so the CRs go. The program's exit status is kept.
#
# Standard error goes through a file, not straight through: when this program is the first of a
# new wineserver, Wine starts its services (services.exe, winedevice.exe, ...) with the program's
# standard error, and they live as long as the server. Had they the caller's pipe, ctest would
# wait for its end until the test's time ran out.
set -o pipefail
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
wine "$@" </dev/null 2>"$errors" | tr -d '\r'
status=$?
tr -d '\r' <"$errors" >&2
exit "$status"
