#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the folder of Hunspell's sources for the Windows build, which compiles its library
# (a handful of .cxx files, spelling/CMakeLists.txt) into the programs. The sources are Debian's
# own source package, of the version the Linux build links (libhunspell-dev), fetched once with
# apt-get source through a deb-src list of its own (as scripts/build-qt-windows.sh fetches Qt)
# into the cache (~/.cache/convoria-windows, or $KIT_QT_WINDOWS_CACHE). Prints nothing when they
# cannot be had: the Windows programs are then built without spelling.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "hunspell-windows: $*" >&2; }
version=1.7.1
debian_version=1.7.1-1
cache=${KIT_QT_WINDOWS_CACHE:-$HOME/.cache/convoria-windows}
src=$cache/hunspell-$version
if [ ! -f "$src/src/hunspell/hunspell.cxx" ]; then
  mkdir -p "$cache"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/lists/partial"
  apt_opts=(-o Dir::Etc::SourceList="$work/src.list" -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists="$work/lists")
  fetched=
  # Each Debian mirror host apt knows, until one has the source package.
  for mirror in $(grep -hoE 'https?://[^ ]+/debian/?' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | sort -u); do
    echo "deb-src ${mirror%/} bookworm main" >"$work/src.list"
    if apt-get -q "${apt_opts[@]}" update >/dev/null 2>&1 \
       && (cd "$work" && apt-get -q "${apt_opts[@]}" source --download-only "hunspell=$debian_version" >/dev/null 2>&1); then
      fetched=1
      break
    fi
  done
  if [ -z "$fetched" ]; then
    say "Debian's hunspell source could not be fetched: the Windows programs are built without spelling"
    exit 0
  fi
  tar -C "$work" -xf "$work"/hunspell_$version.orig.tar.*
  rm -rf "$src"
  mv "$work/hunspell-$version" "$src"
fi
echo "$src"
