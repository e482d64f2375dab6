#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian/Ubuntu packages the kit needs, skipping those already installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  imagemagick
  librsvg2-bin
  desktop-file-utils appstream shared-mime-info
  qt6-svg-dev graphviz
  libhunspell-dev hunspell-en-us
)
# The translation tests hold the PO files to gettext's msgfmt --check and diff through git.
packages+=(gettext git)
if [ "${KIT_WITH_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-dev); fi
if [ "${KIT_WITH_XVFB:-0}" = 1 ]; then packages+=(xvfb xauth); fi
# The Windows build (scripts/build-windows.sh) and its test run under Wine, in a virtual X
# server for the real windows (scripts/test-windows.sh).
if [ "${KIT_WITH_WINDOWS:-0}" = 1 ]; then
  packages+=(g++-mingw-w64-x86-64-posix qt6-base-dev-tools ninja-build xz-utils ccache nsis zip unzip
             wine64 googletest xvfb xauth xdotool x11-utils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
