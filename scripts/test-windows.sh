#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The kit on Windows, tested on Linux: builds the Windows programs, their tests, the program
# folder, the installer and the zip (scripts/build-windows.sh), then under Wine
#   - runs core_tests.exe and every window test program (Qt Test, offscreen);
#   - runs convoria-cli.exe build/dump/check/generate/lint on files below C:\Users\Jörg\Мои документы\
#     (lint measuring through its plugin, and without it);
#   - installs with the installer, silently, for the current user and for every user; starts the
#     installed Convoria.exe and Vistrel.exe with the real windows platform in a virtual X server,
#     has Convoria save the example under a new name (compared with the Linux Convoria's save of
#     the same file), and uninstalls, checking that nothing of the kit's stays and the author's
#     files do.
# Installs what is missing first (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$source_dir/${KIT_WINDOWS_BUILD_DIR:-build-windows}
started=$(date +%s)
export KIT_WINDOWS_STARTED=$started
step() { echo "== windows: $* ($(( $(date +%s) - started )) s)"; }

# The window programs share the sources of every system: nothing Linux-only outside the
# platform layer (ui/ProgramFolder, core/PlatformFiles).
step "checking editor/, panel/, render/ and ui/ for Linux-only code"
if grep -rnE '#include <(unistd|pwd|grp|dlfcn|spawn|fcntl|termios|sys/[a-z_]+)\.h>|/proc/|\b(fork|execv[pe]?|posix_spawnp?|getuid|geteuid|readlink)\(' \
    --exclude='ProgramFolder.*' editor panel render ui; then
  echo "windows: the lines above use Linux-only functions outside the platform layer" >&2
  exit 1
fi

scripts/build-windows.sh
qt=$(scripts/build-qt-windows.sh)
folder=$build/Convoria
dist=$build/dist
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/kit/CMakeCache.txt")
tests_exe=$build/kit/tests/core_tests.exe

# Wine: its own prefix for this run, no downloads of Mono or Gecko; no display until the
# installed programs are started in the virtual X server.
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
xvfb_pid=
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

step "making the Wine prefix"
"$wine" wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log"; exit 1; }
# DejaVu installed on this Windows, as on the Linux machine: the fit check measures in it.
cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf /usr/share/fonts/truetype/dejavu/DejaVuSerif*.ttf \
  "$WINEPREFIX/drive_c/windows/Fonts/"

# The test programs find Qt's DLLs and the compiler's in the program folder (Qt6Test.dll in
# Qt's), their plugins through qt.conf beside them: Wine passes no QT_* variable.
test_env=(env WINEPATH="Z:$folder;Z:$qt/bin")
printf '[Paths]\nPlugins = Z:%s\n' "$folder" >"$build/kit/tests/qt.conf"

step "running core_tests.exe"
status=0
"${test_env[@]}" "$wine" "$tests_exe" --gtest_brief=1 | tee "$scratch/tests.log" || status=$?
[ "$status" -eq 0 ] || { echo "windows: core_tests.exe failed ($status)" >&2; exit 1; }
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$scratch/tests.log" | tail -1)
skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?[.,].*/\1/p' "$scratch/tests.log" | tail -1)
[ -n "$passed" ] && [ "$passed" -gt 0 ] || { echo "windows: core_tests.exe ran no test" >&2; exit 1; }
skipped=${skipped:-0}

step "running the window tests (Qt Test, offscreen)"
window_programs=0
window_failed=()
for exe in "$build"/kit/tests/{ui,render,editor,panel}_*.exe; do
  name=$(basename "$exe" .exe)
  log=$scratch/$name.log
  status=0
  # Qt Test's report into a file of its own: Wine does not hand a Windows program's standard
  # output to a redirection reliably.
  (cd "$scratch" && timeout 600 "${test_env[@]}" "$wine" "$exe" -o "$log,txt" >"$log.out" 2>&1) || status=$?
  totals=$(grep -E '^Totals: ' "$log" | tail -1 || true)
  echo "windows: $name: ${totals:-no totals} (exit $status)"
  read -r p f s < <(echo "$totals" | sed -n 's/^Totals: \([0-9]*\) passed, \([0-9]*\) failed, \([0-9]*\) skipped.*/\1 \2 \3/p') || true
  if [ "$status" -ne 0 ] || [ -z "${p:-}" ] || [ "${f:-1}" -ne 0 ]; then
    { grep -E -A3 '^(FAIL!|QFATAL)' "$log" || tail -20 "$log" "$log.out"; } 2>/dev/null | head -60 >&2
    window_failed+=("$name")
  else
    passed=$((passed + p)); skipped=$((skipped + s))
    # A test skipped on Windows says why.
    grep -E '^SKIP' "$log" | sed "s/^/windows: $name: /" || true
  fi
  window_programs=$((window_programs + 1))
  p=; f=; s=
done
[ "$window_programs" -gt 0 ] || { echo "windows: no window test program was built" >&2; exit 1; }
if [ "${#window_failed[@]}" -gt 0 ]; then
  echo "windows: window tests failed: ${window_failed[*]}" >&2
  exit 1
fi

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
cp -r "$folder/." "$kit_unix/"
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

# lint measures the texts in DejaVu through its plugin (convoria-cli-fit.dll); the program
# itself imports no Qt DLL.
bmp() {  # WIDTH HEIGHT FILE: an uncompressed 24-bit BMP, black
  local w=$1 h=$2 row=$(( ($1 * 3 + 3) / 4 * 4 ))
  le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
  { printf "BM$(le32 $((54 + row * h)))\\0\\0\\0\\0$(le32 54)$(le32 40)$(le32 "$w")$(le32 "$h")\\x01\\0\\x18\\0"
    head -c 24 /dev/zero; head -c $((row * h)) /dev/zero; } >"$3"
}
bmp 200 60 "$pictures_unix/fit panel.bmp"
bmp 20 12 "$pictures_unix/fit next.bmp"
bmp 16 16 "$pictures_unix/fit choice.bmp"
{
  printf '[Appearance]\r\nbgimage=%sfit panel.bmp\r\n' "$pictures"
  for key in nextup nextdown nextover; do printf '%s=%sfit next.bmp\r\n' "$key" "$pictures"; done
  for key in choiceup choicedown choiceover; do printf '%s=%sfit choice.bmp\r\n' "$key" "$pictures"; done
  printf '[TextBox]\r\nLeft=10\r\nTop=10\r\n[Font]\r\nPlayerFont=DejaVu Sans#12\r\nEntityFont=DejaVu Sans#12\r\n'
} | iconv -f UTF-8 -t CP1252 >"$pictures_unix/Fit.ini"
long='A line far too long for a panel that is two hundred pixels wide.'
printf '%s' "[{\"text\": \"Root\", \"imageIndex\": 3, \"children\": [{\"text\": \"Config = C:\\\\Users\\\\Jörg\\\\Bilder\\\\Fit.ini\"}]},
 {\"text\": \"Dialog1\", \"imageIndex\": 1, \"children\": [
   {\"text\": \"Type = Text\"}, {\"text\": \"Speaker = Player\"}, {\"text\": \"Text = $long\"}]}]" \
  >"$docs_unix/Passt.json"
cli build "${docs}Passt.json" "${docs}Passt.dlg" || fail "build of Passt.json failed"
status=0
out=$(cli lint "${docs}Passt.dlg" 2>"$scratch/lint.err" | tr -d '\r') || status=$?
[ "$status" -eq 3 ] || fail "lint returned $status: $out $(cat "$scratch/lint.err")"
case "$out" in
  *"Passt.dlg:5: line 1 runs "*" past the right edge of the panel"*) ;;
  *) fail "lint did not measure the line: $out $(cat "$scratch/lint.err")" ;;
esac
[ ! -s "$scratch/lint.err" ] || fail "lint said: $(cat "$scratch/lint.err")"
check
# Without the plugin lint says that it cannot measure, and checks the rest.
alone_unix="$users/Jörg/Ohne Plugin"
mkdir -p "$alone_unix"
cp "$kit_unix/convoria-cli.exe" "$kit_unix"/lib*.dll "$alone_unix/"
status=0
out=$(cd "$scratch" && "$wine" "$alone_unix/convoria-cli.exe" lint "${docs}Passt.dlg" --program-folder "$kit_unix" \
  2>"$scratch/lint.err" | tr -d '\r') || status=$?
err=$(tr -d '\r' <"$scratch/lint.err")
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "lint without its plugin returned $status: $out $err"
case "$err" in
  "convoria-cli lint: note: the fit check of the texts in the panel is not available in this build of convoria-cli (its plugin "*"convoria-cli-fit.dll is missing)") ;;
  *) fail "lint without its plugin said: $err" ;;
esac
check

source "$source_dir/scripts/test-windows-installer.sh"

step "done"
echo "windows: $((passed + checks)) passed, 0 failed, ${skipped:-0} skipped"
