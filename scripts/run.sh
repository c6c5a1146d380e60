#!/usr/bin/env bash
# Installs what building and running harvox needs (no test servers), builds the
# program alone in build-run/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DHARVOX_TESTS=OFF -DHARVOX_BENCH=OFF >/dev/null
cmake --build build-run -j "$(nproc)" --target harvox
exec ./build-run/ui/harvox
