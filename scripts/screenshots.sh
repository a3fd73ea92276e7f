#!/usr/bin/env bash
# Renews the README's screenshots: the sample castle's end-to-end test plays the real game under
# Xvfb and saves the frames it passes; the ones the README shows are copied to docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DBRASK_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target e2e_castle_tests
rm -f build/screenshots/castle-*.png
./build/tests/e2e/e2e_castle_tests
mkdir -p docs
for name in castle-title castle-corridor castle-game-over; do
  cp "build/screenshots/$name.png" "docs/$name.png"
done
echo "docs/: castle-title.png castle-corridor.png castle-game-over.png"
