#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds the kit into build/ (the program folder is build/kit/).
set -euo pipefail
cd "$(dirname "$0")/.."
# A compiler cache when one is installed (scripts/setup.sh installs it for the Windows build),
# keyed on paths relative to the sources, so that every clone of the kit on the machine shares it.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
cmake --build build -j"$(nproc)"
