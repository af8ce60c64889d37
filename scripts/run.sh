#!/usr/bin/env bash
# Installs the dependencies, builds Talvane and starts it.
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target talvane
exec ./build/talvane
