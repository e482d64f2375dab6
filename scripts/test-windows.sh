#!/usr/bin/env bash
# Builds the core, convoria-cli and the core and CLI tests for 64-bit Windows with MinGW-w64
# and runs them under Wine: the test program, then convoria-cli.exe build/dump/check/generate
# on files below C:\Users\Jörg\Мои документы\. Installs what is missing first (scripts/setup.sh).
# Needs no display: Wine runs console programs only, in a throw-away prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$source_dir/${KIT_WINDOWS_BUILD_DIR:-build-windows}
started=$(date +%s)
step() { echo "== windows: $* ($(( $(date +%s) - started )) s)"; }

KIT_WITH_WINDOWS=1 scripts/setup.sh

# The window programs share the sources of every system: nothing Linux-only outside the
# platform layer (ui/ProgramFolder, core/PlatformFiles).
step "checking editor/, panel/, render/ and ui/ for Linux-only code"
if grep -rnE '#include <(unistd|pwd|grp|dlfcn|spawn|fcntl|termios|sys/[a-z_]+)\.h>|/proc/|\b(fork|execv[pe]?|posix_spawnp?|getuid|geteuid|readlink)\(' \
    --exclude='ProgramFolder.*' editor panel render ui; then
  echo "windows: the lines above use Linux-only functions outside the platform layer" >&2
  exit 1
fi

toolchain=$source_dir/cmake/mingw-w64-x86_64.cmake
deps=$build/deps
jobs=$(nproc)
# Built to be tested, not shipped: -O1 compiles in about half the time of the -O3 of Release.
optimise=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG")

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

step "building convoria-cli.exe and core_tests.exe"
cmake -S . -B "$build/kit" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$deps" \
  "${optimise[@]}" -DKIT_BUILD_GUI=OFF -DKIT_BUILD_BENCH=OFF -DKIT_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build/kit" -j"$jobs" --target convoria-cli core_tests
cli_exe=$build/kit/kit/convoria-cli.exe
tests_exe=$build/kit/tests/core_tests.exe

# Wine: its own prefix for this run, no display, no downloads of Mono or Gecko.
wine=
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then wine=$candidate; break; fi
done
[ -n "$wine" ] || { echo "windows: no wine64 found" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8  # command lines and file names pass between Linux and Wine as UTF-8
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

step "making the Wine prefix"
"$wine" wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log"; exit 1; }

step "running core_tests.exe"
status=0
"$wine" "$tests_exe" --gtest_brief=1 | tee "$scratch/tests.log" || status=$?
[ "$status" -eq 0 ] || { echo "windows: core_tests.exe failed ($status)" >&2; exit 1; }
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$scratch/tests.log" | tail -1)
skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?[.,].*/\1/p' "$scratch/tests.log" | tail -1)
[ -n "$passed" ] && [ "$passed" -gt 0 ] || { echo "windows: core_tests.exe ran no test" >&2; exit 1; }

step "running convoria-cli.exe on files below C:\\Users\\Jörg\\Мои документы\\"
checks=0
fail() { echo "windows: convoria-cli.exe: $*" >&2; exit 1; }
check() { checks=$((checks + 1)); }
users=$WINEPREFIX/drive_c/users
docs_unix="$users/Jörg/Мои документы"
pictures_unix="$users/Jörg/Bilder"
kit_unix="$docs_unix/Convoria"
docs='C:\Users\Jörg\Мои документы\'
pictures='C:\Users\Jörg\Bilder\'
# The whole program folder (convoria-cli.exe beside Fonts\, Configs\, bin\, Projects\ ...).
mkdir -p "$kit_unix" "$pictures_unix"
cp -r "$(dirname "$cli_exe")/." "$kit_unix/"
printf 'stand-in runtime' >"$kit_unix/bin/Dialog.dll"
printf 'stand-in script' >"$kit_unix/bin/PanelEvent.wdl"
# A PanelConfig in Windows-1252 that names pictures in C:\Users\Jörg\Bilder\.
{
  printf '[Main]\r\nStarton=Scan\r\n[Appearance]\r\n'
  for key in bgimage choiceup choicedown choiceover nextup nextdown nextover; do
    printf 'BM picture %s' "$key" >"$pictures_unix/bär $key.bmp"
    printf '%s=%sbär %s.bmp\r\n' "$key" "$pictures" "$key"
  done
} | iconv -f UTF-8 -t CP1252 >"$pictures_unix/Panel.ini"
json='[{"text": "Root", "imageIndex": 3, "children": [{"text": "Config = C:\\Users\\Jörg\\Bilder\\Panel.ini"}]},
 {"text": "Dialog1", "imageIndex": 1, "children": [
   {"text": "Type = Text"}, {"text": "Speaker = Player"}, {"text": "Text = Grüße, Jörg"}]}]'
printf '%s' "$json" >"$docs_unix/Разговор.json"
cli() { (cd "$scratch" && "$wine" "$kit_unix/convoria-cli.exe" "$@"); }

cli build "${docs}Разговор.json" "${docs}Разговор.dlg" || fail "build failed"
[ -f "$docs_unix/Разговор.dlg" ] || fail "build wrote no Разговор.dlg"
check
LC_ALL=C grep -q "Gr$(printf '\xfc\xdf')e, J$(printf '\xf6')rg" "$docs_unix/Разговор.dlg" || fail "texts are not Windows-1252 in the file"
check

expected=$'Root\n  Config = C:\\Users\\Jörg\\Bilder\\Panel.ini\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = Grüße, Jörg'
dumped=$(cli dump "${docs}Разговор.dlg") || fail "dump failed"
[ "$dumped" = "$expected" ] || fail "dump printed: $dumped"
check

cli check "${docs}Разговор.dlg" || fail "check refused a good file"
check
head -c 150 "$docs_unix/Разговор.dlg" >"$docs_unix/Обрезан.dlg"
if err=$(cli check "${docs}Обрезан.dlg" 2>&1); then fail "check passed a cut file"; fi
[ "$err" = "convoria-cli: Error reading TreeView1.Items.Data: Stream read error" ] || fail "check said: $err"
check
if err=$(cli check "${docs}Нет.dlg" 2>&1); then fail "check passed a missing file"; fi
[ "$err" = "convoria-cli: Cannot open file \"${docs}Нет.dlg\". No such file or directory" ] || fail "check said: $err"
check

# The project goes to Projects\ of the program's own folder (GetModuleFileNameW).
cp "$docs_unix/Разговор.dlg" "$docs_unix/Grüße.dlg"
out=$(cli generate "${docs}Grüße.dlg" --name "Мой проект") || fail "generate failed: $out"
[ "$out" = "Project folder created successfully!" ] || fail "generate said: $out"
project="$kit_unix/Projects/Мой проект"
listing=$(cd "$project" && ls | LC_ALL=C sort | tr '\n' '|')
wanted=$(printf '%s\n' Dialog.dll Grüße.dlg PanelEvent.wdl Panel.ini WDLAction.wdl \
  "bär bgimage.bmp" "bär choicedown.bmp" "bär choiceover.bmp" "bär choiceup.bmp" \
  "bär nextdown.bmp" "bär nextover.bmp" "bär nextup.bmp" | LC_ALL=C sort | tr '\n' '|')
[ "$listing" = "$wanted" ] || fail "project holds: $listing"
check
cmp -s "$project/Grüße.dlg" "$docs_unix/Grüße.dlg" || fail "the conversation copy differs"
check
LC_ALL=C grep -q "   StartDialog(\"Gr$(printf '\xfc\xdf')e.dlg\",\"PlayerName\",\"EntityName\");" "$project/WDLAction.wdl" \
  || fail "WDLAction.wdl does not start Grüße.dlg"
grep -q '  my.enable_Scan = on;' "$project/WDLAction.wdl" || fail "WDLAction.wdl lost Starton"
check
out=$(cli generate "${docs}Grüße.dlg" --name "Мой проект") && fail "a second run did not stop"
[ "$out" = "A project called Мой проект already exists!" ] || fail "second run said: $out"
check

step "done"
echo "windows: $((passed + checks)) passed, 0 failed, ${skipped:-0} skipped"
