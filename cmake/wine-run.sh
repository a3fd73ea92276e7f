#!/usr/bin/env bash
# Runs a Windows test program under Wine for ctest. Wine's console gives CR LF line ends; the test
# lists and reports are read as Linux text, so the CRs go. The program's exit status is kept.
set -o pipefail
wine "$@" | tr -d '\r'
