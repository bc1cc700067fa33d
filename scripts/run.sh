#!/usr/bin/env bash
# Sets up, builds and starts Quarvel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUARVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build --parallel "$(nproc)" --target quarvel
exec build/app/quarvel
