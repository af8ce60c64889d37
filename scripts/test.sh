#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test headless.
set -eu
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check_layers.sh
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-tests -j"$(nproc)"
cd build-tests
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
