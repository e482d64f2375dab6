#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the kit for 64-bit Windows with MinGW-w64 and Qt for Windows (scripts/build-qt-windows.sh):
# Convoria.exe, Vistrel.exe, convoria-cli.exe (with its fit check plugin convoria-cli-fit.dll) and
# every test program, into build-windows/kit.
# Then lays out the program folder as a Windows author gets it (build-windows/Convoria), checks
# that every DLL its programs and plugins import is in it or is part of Windows, and packs it as
# build-windows/dist/ConvoriaSetup-<version>.exe (NSIS) and Convoria-<version>-windows.zip.
# Installs what is missing first (scripts/setup.sh with KIT_WITH_WINDOWS=1).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$source_dir/${KIT_WINDOWS_BUILD_DIR:-build-windows}
started=${KIT_WINDOWS_STARTED:-$(date +%s)}
step() { echo "== windows: $* ($(( $(date +%s) - started )) s)"; }

KIT_WITH_WINDOWS=1 scripts/setup.sh

step "Qt for Windows"
qt=$(scripts/build-qt-windows.sh)
echo "windows: Qt in $qt"

toolchain=$source_dir/cmake/mingw-w64-x86_64.cmake
deps=$build/deps
jobs=$(nproc)
# Built to be tested, not shipped: -O1 compiles in about half the time of the -O3 of Release.
optimise=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG")
# A compiler cache when there is one, keyed on paths relative to the sources, so that every
# clone of the kit on the machine shares it.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$source_dir CCACHE_NOHASHDIR=1
fi

# GoogleTest from Debian's source package, built with the same toolchain; the nlohmann-json
# headers copied beside it, so that the cross compiler sees no other header of /usr/include.
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
if [ "$(cat "$deps/.googletest" 2>/dev/null)" != "$gtest_version" ]; then
  step "building GoogleTest $gtest_version"
  rm -rf "$build/googletest" "$deps"
  mkdir -p "$build"
  cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${optimise[@]}" \
    -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_GMOCK=ON >"$build/googletest.log" 2>&1 \
    && cmake --build "$build/googletest" -j"$jobs" >>"$build/googletest.log" 2>&1 \
    && cmake --install "$build/googletest" >>"$build/googletest.log" 2>&1 \
    || { cat "$build/googletest.log"; exit 1; }
  mkdir -p "$deps/include" "$deps/share/cmake"
  cp -r /usr/include/nlohmann "$deps/include/"
  cp -r /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
  echo "$gtest_version" >"$deps/.googletest"
fi

step "building the programs and the tests"
# Spelling: Hunspell's library from Debian's source, compiled with the programs (none: built without).
hunspell_src=$(scripts/hunspell-windows-source.sh)
# Qt's own toolchain file finds Qt wherever it lies and loads ours after it. The programs share
# the compiler's run-time DLLs with Qt's.
cmake -S . -B "$build/kit" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
  -DKIT_MINGW_SHARED_RUNTIME=ON -DCMAKE_FIND_ROOT_PATH="$deps" -DKIT_HUNSPELL_SOURCE_DIR="$hunspell_src" \
  "${optimise[@]}" "${launcher[@]}" -DKIT_BUILD_BENCH=OFF -DKIT_BUILD_FUZZ=OFF >"$build/configure.log" \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build/kit" -j"$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/kit/CMakeCache.txt")
[ -n "$version" ] || { echo "windows: no project version in the build" >&2; exit 1; }

step "laying out the program folder"
folder=$build/Convoria
runtime_dirs=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
rm -rf "$folder"
mkdir -p "$folder"
cp -r data/. "$folder/"
find "$folder" -name .keep -delete
cp README.md DEVELOPING.md "$folder/"
# The licence with the line ends Notepad and the installer's licence page expect.
sed 's/$/\r/' LICENSE >"$folder/LICENSE.txt"
# convoria-cli.exe does not import Qt: lint's fit check is a plugin beside it, which does.
cp "$build/kit/kit/Convoria.exe" "$build/kit/kit/Vistrel.exe" "$build/kit/kit/convoria-cli.exe" \
   "$build/kit/kit/convoria-cli-fit.dll" "$build/kit/kit/convoria-cli-map.dll" "$build/kit/kit/convoria-cli-words.dll" "$build/kit/kit/make_example.exe" "$folder/"
cp "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$folder/"
# The plugins the programs load: the window system (convoria-cli's fit check and make_example
# draw offscreen), the JPEG reader for Vistrel's scene pictures, the native style. PCX is read by
# the kit's own plugin, built into each program.
for plugin in platforms/qwindows.dll platforms/qoffscreen.dll imageformats/qjpeg.dll styles/qwindowsvistastyle.dll; do
  mkdir -p "$folder/$(dirname "$plugin")"
  cp "$qt/plugins/$plugin" "$folder/$plugin"
done
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found=
  for dir in "${runtime_dirs[@]}"; do
    if [ -f "$dir/$dll" ]; then cp "$dir/$dll" "$folder/"; found=1; break; fi
  done
  [ -n "$found" ] || { echo "windows: the compiler's $dll was not found" >&2; exit 1; }
done
x86_64-w64-mingw32-strip --strip-unneeded "$folder"/*.exe "$folder"/*.dll "$folder"/*/*.dll
# The build's own program folder runs too, as on Linux: the same DLLs and plugins beside it.
(cd "$folder" && cp -r --parents *.dll platforms imageformats styles "$build/kit/kit/")

step "checking what the programs and plugins import"
# Every DLL imported by a program or a plugin (and by the DLLs they bring) is in the folder or is
# part of Windows.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|winmm|ws2_32|version|shlwapi|uxtheme|dwmapi|netapi32|userenv|mpr|setupapi|wtsapi32|d3d9|d3d11|d3d12|dxgi|dwrite|d2d1|msvcrt|ntdll|bcrypt|crypt32|authz|shcore|api-ms-win-.*)\.dll$'
missing=0
while IFS= read -r -d '' file; do
  while read -r dll; do
    lower=$(echo "$dll" | tr 'A-Z' 'a-z')
    if [[ $lower =~ $system_dlls ]]; then continue; fi
    if [ -f "$folder/$dll" ]; then continue; fi
    echo "windows: ${file#$folder/} imports $dll, which is neither shipped nor part of Windows" >&2
    missing=1
  done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$folder" \( -name '*.exe' -o -name '*.dll' \) -print0)
[ "$missing" -eq 0 ] || exit 1
echo "windows: every import is shipped or part of Windows"
# convoria-cli.exe starts without Qt; only its fit check plugin loads it.
cli_imports=$(x86_64-w64-mingw32-objdump -p "$folder/convoria-cli.exe" | sed -n 's/^\s*DLL Name: //p')
plugin_imports=$(x86_64-w64-mingw32-objdump -p "$folder/convoria-cli-fit.dll" | sed -n 's/^\s*DLL Name: //p')
if grep -iE '^Qt6' <<<"$cli_imports"; then
  echo "windows: convoria-cli.exe imports Qt" >&2
  exit 1
fi
grep -qx 'Qt6Gui.dll' <<<"$plugin_imports" || { echo "windows: convoria-cli-fit.dll does not import Qt6Gui.dll: $plugin_imports" >&2; exit 1; }
echo "windows: convoria-cli.exe imports no Qt DLL; its fit check plugin does"

step "packing the installer and the zip"
dist=$build/dist
rm -rf "$dist"
mkdir -p "$dist"
# The installer's file list and the uninstaller's, from the folder: the uninstaller removes
# exactly these files, then the folders that are empty.
{
  (cd "$folder" && find . -mindepth 1 -type d | sort) | while read -r dir; do
    d=${dir#./}; echo "CreateDirectory \"\$INSTDIR\\${d//\//\\}\""
  done
  (cd "$folder" && find . -type f | sort) | while read -r file; do
    f=${file#./}; dir=$(dirname "$f")
    if [ "$dir" = . ]; then out='$INSTDIR'; else out="\$INSTDIR\\${dir//\//\\}"; fi
    echo "SetOutPath \"$out\""
    echo "File \"/oname=$(basename "$f")\" \"$folder/$f\""
  done
  echo 'SetOutPath "$INSTDIR"'
} >"$build/files.nsh"
{
  (cd "$folder" && find . -type f | sort) | while read -r file; do
    f=${file#./}; echo "Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  (cd "$folder" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
    d=${dir#./}; echo "RMDir \"\$INSTDIR\\${d//\//\\}\""
  done
} >"$build/unfiles.nsh"
setup=$dist/ConvoriaSetup-$version.exe
makensis -V2 -NOCD -DKIT_VERSION="$version" -DKIT_FILES="$build/files.nsh" -DKIT_UNFILES="$build/unfiles.nsh" \
  -DKIT_OUTFILE="$setup" -DKIT_LICENSE="$folder/LICENSE.txt" -DKIT_ICON="$build/kit/windows/Convoria.ico" desktop/windows/Convoria.nsi
zip=$dist/Convoria-$version-windows.zip
(cd "$build" && zip -qr -X "$zip" Convoria)
ls -l "$dist"
step "built"
