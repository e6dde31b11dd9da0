#!/usr/bin/env bash
# Configures build/ once and builds the program, its tools and its tests
# incrementally (shared by ./run, ./test and ./package).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja
fi
cmake --build build
