#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes Qt's qtbase 6.4.2 (the version of Debian 12's Qt) for 64-bit Windows available to the
# Windows build and prints its prefix. In this order:
#   1. the ready archive qt6.4.2-mingw64.tar.xz from the shared toolchains folder (or
#      $KIT_QT_WINDOWS_ARCHIVE), unpacked into the cache once per archive;
#   2. the cache as it is ($KIT_QT_WINDOWS_CACHE, by default ~/.cache/convoria-windows);
#   3. a build from Debian's own source package qt6-base, about an hour on two cores, installed
#      into the cache (needs no archive, only Debian's package servers).
# Only what the kit needs: Core, Gui, Widgets, Test, the windows and offscreen platform plugins
# and the styles, with bundled zlib, libpng, libjpeg, FreeType, HarfBuzz and PCRE2; no SQL,
# network, D-Bus, OpenGL, printing or pen-tablet events.
set -euo pipefail
cd "$(dirname "$0")/.."
version=6.4.2
debian_version=6.4.2+dfsg-10
name=qt$version-mingw64
cache=${KIT_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/convoria-windows}
prefix=$cache/$name
archive=${KIT_QT_WINDOWS_ARCHIVE:-$PWD/../shared/toolchains/$name.tar.xz}
say() { echo "qt-windows: $*" >&2; }

complete() {
  [ -f "$1/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -f "$1/bin/Qt6Widgets.dll" ] \
    && [ -f "$1/plugins/platforms/qwindows.dll" ] && [ -f "$1/plugins/platforms/qoffscreen.dll" ]
}

mkdir -p "$cache"
if [ -f "$archive" ]; then
  stamp=$(stat -c '%s %Y' "$archive")
  if ! complete "$prefix" || [ "$(cat "$prefix/.archive" 2>/dev/null)" != "$stamp" ]; then
    say "unpacking $archive into $cache"
    rm -rf "$prefix" "$prefix.part"
    mkdir -p "$prefix.part"
    tar -C "$prefix.part" -xJf "$archive"
    mv "$prefix.part/$name" "$prefix"
    rmdir "$prefix.part"
    echo "$stamp" >"$prefix/.archive"
  fi
elif ! complete "$prefix"; then
  say "no archive and no Qt in $cache: building qtbase $version from Debian's source (about an hour)"
  for tool in x86_64-w64-mingw32-g++-posix ninja xz; do
    command -v "$tool" >/dev/null || { say "needs $tool (scripts/setup.sh with KIT_WITH_WINDOWS=1)"; exit 1; }
  done
  [ -x /usr/lib/qt6/libexec/moc ] || { say "needs the host tools of qt6-base-dev-tools"; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # Debian's source package of the same host apt already uses, through a list of our own.
  mirror=$(grep -m1 -hoE 'https?://[^ ]+/debian/?' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$mirror" ] || { say "cannot tell which Debian host apt uses"; exit 1; }
  echo "deb-src ${mirror%/} bookworm main" >"$work/src.list"
  mkdir -p "$work/lists/partial"
  apt_opts=(-o Dir::Etc::SourceList="$work/src.list" -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists="$work/lists")
  apt-get -q "${apt_opts[@]}" update >&2
  (cd "$work" && apt-get -q "${apt_opts[@]}" source --download-only "qt6-base=$debian_version" >&2)
  tar -C "$work" -xf "$work"/qt6-base_$version+dfsg.orig.tar.xz
  src=$work/qtbase-everywhere-src-$version
  # Qt 6.4.2's Windows plugin takes its dynamic-GL path even with OpenGL off: guard it.
  sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
  rm -rf "$prefix"
  cmake -G Ninja -S "$src" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DKIT_MINGW_SHARED_RUNTIME=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_opengl=OFF -DFEATURE_tabletevent=OFF -DFEATURE_testlib=ON -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DINPUT_openssl=no -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_icu=OFF >&2
  cmake --build "$work/build" -j"$(nproc)" >&2
  cmake --install "$work/build" >&2
  rm -rf "$prefix/doc"
  complete "$prefix" || { say "the build left an incomplete Qt in $prefix"; exit 1; }
fi
echo "$prefix"
