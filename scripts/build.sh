#!/usr/bin/env bash
# Configures and builds the kit into build/ (the program folder is build/kit/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build -j"$(nproc)"
