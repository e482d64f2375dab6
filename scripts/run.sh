#!/usr/bin/env bash
# Installs what is missing, builds, and starts Convoria on the example conversation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/kit/Convoria "$PWD/build/examples/example.dlg"
