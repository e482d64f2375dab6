#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds only what it starts (Convoria, Vistrel, convoria-cli, the
# program folder and the example; no tests, no benchmarks), and starts Convoria on the example
# conversation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target Convoria Vistrel convoria-cli kit_example
exec build/kit/Convoria "$PWD/build/examples/example.dlg"
