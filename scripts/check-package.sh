#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from build/ and checks what it installs: unpacked into a scratch
# root (nothing is installed on this machine), its desktop entries, metainfo, MIME type and
# icons are validated, and the installed convoria-cli (without Qt, but for its fit check
# plugin), Convoria and Vistrel run with a program folder they cannot write. Root may write anywhere whatever the permission bits say, so as root
# the programs run as the user nobody; otherwise as the calling user with the scratch root made
# read-only.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$source_dir/build

failures=0
passes=0
pass() { echo "package: ok    $*"; passes=$((passes + 1)); }
fail() { echo "package: FAIL  $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d /tmp/kit-package.XXXXXX)
chmod 755 "$scratch"
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- the package -------------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log"
  fail "cpack -G DEB"
  exit 1
}
deb=$(ls "$scratch"/package/convoria_*.deb)
pass "built $(basename "$deb") ($(du -k "$deb" | cut -f1) kB)"

depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
  *libqt6widgets6*) pass "declares its dependencies: $depends" ;;
  *) fail "dependencies without Qt 6 Widgets: '$depends'" ;;
esac
# Every dependency is satisfied by this machine's packages.
if [ "$(id -u)" -eq 0 ] && dpkg --dry-run -i "$deb" >"$scratch/dpkg.log" 2>&1; then
  pass "dpkg --dry-run -i accepts it"
elif [ "$(id -u)" -eq 0 ]; then
  cat "$scratch/dpkg.log"
  fail "dpkg --dry-run -i"
fi

root=$scratch/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr

for f in bin/Convoria bin/Vistrel bin/convoria-cli share/convoria/Fonts/dummy_font.txt \
         share/convoria/Fonts/dummy_font1.txt share/convoria/Fonts/dummy_font2.txt \
         share/convoria/Fonts/dummy_font3.txt share/doc/convoria/README.md share/doc/convoria/DEVELOPING.md \
         share/mime/packages/convoria-file.xml; do
  [ -f "$usr/$f" ] || fail "missing /usr/$f"
done
grep -q '^License: GPL-3.0-or-later' "$usr/share/doc/convoria/copyright" 2>/dev/null \
  && pass "copyright file names GPL-3.0-or-later" || fail "missing or wrong /usr/share/doc/convoria/copyright"
for d in Configs Images bin Projects; do
  [ -d "$usr/share/convoria/$d" ] || fail "missing folder /usr/share/convoria/$d"
done

# --- desktop integration -----------------------------------------------------------------
if desktop-file-validate "$usr"/share/applications/*.desktop; then
  pass "desktop-file-validate: $(cd "$usr/share/applications" && echo *.desktop)"
else
  fail "desktop-file-validate"
fi
if appstreamcli validate --no-net "$usr"/share/metainfo/*.metainfo.xml >"$scratch/appstream.log" 2>&1; then
  pass "appstreamcli validate: $(cd "$usr/share/metainfo" && echo *.xml)"
else
  cat "$scratch/appstream.log"
  fail "appstreamcli validate"
fi
# The MIME type compiles, with its glob and its signature.
cp -r "$usr/share/mime" "$scratch/mime"
if update-mime-database "$scratch/mime" >/dev/null 2>&1 && grep -q '^50:application/x-convoria-file:\*\.dlg$' "$scratch/mime/globs2" \
   && grep -aq 'TPF0.TTreeView' "$scratch/mime/magic"; then
  pass "MIME type application/x-convoria-file for *.dlg"
else
  fail "update-mime-database did not learn application/x-convoria-file"
fi
for icon in apps/org.convoria.Convoria apps/org.convoria.Vistrel mimetypes/application-x-convoria-file; do
  [ -f "$usr/share/icons/hicolor/scalable/$icon.svg" ] || fail "missing scalable icon $icon.svg"
  for size in 16 22 24 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/$icon.png
    if [ "$(identify -format '%m %wx%h' "$png" 2>/dev/null)" != "PNG ${size}x${size}" ]; then
      fail "icon $png is not a PNG of ${size}x${size}"
    fi
  done
done
for entry in "$usr"/share/applications/*.desktop; do
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$(basename "$entry") names icon $icon, which is not installed"
done
pass "icons: scalable SVG and 8 PNG sizes each"

# --- the installed programs, with a program folder they cannot write ---------------------
work=$scratch/work
home=$scratch/home
mkdir -p "$work" "$home"
QT_QPA_PLATFORM=offscreen "$build/examples/make_example" "$work" >/dev/null 2>&1
chmod -R a+rX "$work"
example=$work/example.dlg
data=$home/.local/share/convoria
# An author's own character file from an earlier run must survive the first start.
mkdir -p "$data/Fonts"
printf ' !"#$%%&ABCabc' >"$data/Fonts/dummy_font.txt"

# as_user runs a command as that user, in a clean environment with the scratch home.
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  chown -R "$user" "$home"
  as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
else
  user=$(id -un)
  chmod -R a-w "$root"
  as_user=()
fi
as_user+=(env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
run() { "${as_user[@]}" "$@"; }
if run test -w "$usr/bin" || run test -w "$usr/share/convoria"; then
  fail "the installed program folder is writable for $user"
fi
(cd "$root" && find . -printf '%p %s %T@\n' | sort) >"$scratch/root-before"

run "$usr/bin/convoria-cli" check "$example" && pass "convoria-cli check on the example" || fail "convoria-cli check"

# The first run fills the data folder; generating needs the game-side runtime in its bin/.
set +e
out=$(run "$usr/bin/convoria-cli" generate "$example" --name first 2>&1)
set -e
if [ "$out" = "$data/bin/Dialog.dll does not exist!" ]; then
  pass "convoria-cli generate looks for the runtime in the user's data folder"
else
  fail "convoria-cli generate without the runtime said: $out"
fi
run sh -c "printf runtime >'$data/bin/Dialog.dll' && printf events >'$data/bin/PanelEvent.wdl'"
if out=$(run "$usr/bin/convoria-cli" generate "$example" --name second 2>&1) \
   && [ -f "$data/Projects/second/WDLAction.wdl" ] && [ -f "$data/Projects/second/example.dlg" ]; then
  pass "convoria-cli generate wrote $data/Projects/second"
else
  fail "convoria-cli generate: $out"
fi
# convoria-cli links no Qt: lint's fit check is a plugin in the kit's library folder, loaded
# only when a panel names a text font (the example's does).
plugin=$(cd "$usr" && find lib -name 'convoria-cli-fit.so' | head -1)
[ -n "$plugin" ] && pass "the fit check plugin is /usr/$plugin" || fail "no convoria-cli-fit.so below /usr/lib"
# Texts are searched as here-strings, not through a pipe: under pipefail, grep -q leaving a pipe
# early can fail the writer with SIGPIPE and so the whole test, at random.
libs=$(ldd "$usr/bin/convoria-cli")
if grep -q 'libQt6' <<< "$libs"; then
  fail "convoria-cli links Qt: $(grep libQt6 <<< "$libs" | tr -d '\t' | tr '\n' ' ')"
else
  pass "convoria-cli links no Qt library"
fi
trace=$(run env LD_DEBUG=libs "$usr/bin/convoria-cli" dump "$example" 2>&1 >/dev/null || true)
case "$trace" in
  *libQt6*) fail "convoria-cli dump loaded Qt" ;;
  *libc.so*) pass "convoria-cli dump starts without Qt" ;;
  *) fail "no trace of the loader: $trace" ;;
esac
trace=$(run env LD_DEBUG=libs "$usr/bin/convoria-cli" lint "$example" 2>&1 >/dev/null || true)
if grep -q "convoria-cli-fit.so" <<< "$trace" && grep -q "libQt6Gui" <<< "$trace" \
   && ! grep -q "note: the fit check" <<< "$trace"; then
  pass "convoria-cli lint measures through /usr/$plugin"
else
  fail "convoria-cli lint did not load its plugin: $(echo "$trace" | grep -v '^ *[0-9]*:' | head -5)"
fi
# The map's pictures: a second plugin beside the fit check's, with Qt's SVG module.
map_plugin=$(cd "$usr" && find lib -name 'convoria-cli-map.so' | head -1)
[ -n "$map_plugin" ] && pass "the map pictures plugin is /usr/$map_plugin" || fail "no convoria-cli-map.so below /usr/lib"
case "$depends" in
  *libqt6svg6*) pass "declares Qt's SVG module for the map's pictures" ;;
  *) fail "dependencies without Qt 6 SVG: '$depends'" ;;
esac
map_svg=$(run "$usr/bin/convoria-cli" map "$example" --format svg 2>&1 || true)
case "$map_svg" in
  *"<svg"*Dialog1*) pass "convoria-cli map draws SVG through /usr/$map_plugin" ;;
  *) fail "convoria-cli map --format svg: $(echo "$map_svg" | head -3)" ;;
esac
# stats counts words through a third plugin, with Qt Core only; without it the words are "-".
words_plugin=$(cd "$usr" && find lib -name 'convoria-cli-words.so' | head -1)
[ -n "$words_plugin" ] && pass "the word count plugin is /usr/$words_plugin" || fail "no convoria-cli-words.so below /usr/lib"
stats=$(run "$usr/bin/convoria-cli" stats "$example" --json 2>&1 || true)
case "$stats" in
  *'"words": '[0-9]*) pass "convoria-cli stats counts words through /usr/$words_plugin" ;;
  *) fail "convoria-cli stats --json: $(echo "$stats" | grep -i words | head -3)" ;;
esac
for f in Fonts/dummy_font1.txt Fonts/dummy_font2.txt Fonts/dummy_font3.txt; do
  cmp -s "$usr/share/convoria/$f" "$data/$f" || fail "$f was not copied into the data folder"
done
if [ "$(cat "$data/Fonts/dummy_font.txt")" = ' !"#$%&ABCabc' ]; then
  pass "the first start copied what was missing and kept the author's dummy_font.txt"
else
  fail "the author's dummy_font.txt was replaced"
fi

# A window program as the user, offscreen, in the background. Started without a shell in
# between, so that $program_pid is the program itself.
start_program() {
  local log=$1
  shift
  "${as_user[@]}" "$@" >"$log" 2>&1 &
  program_pid=$!
}
# True while the program runs; shows its output when it has ended.
still_running() {
  kill -0 "$program_pid" 2>/dev/null && return 0
  cat "$1"
  return 1
}
stop_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

# Convoria on the example: the start-up load adds it to Recent.txt, and the font generator
# renders its preview into prev.bmp, both in the data folder.
start_program "$scratch/convoria.log" "$usr/bin/Convoria" "$example"
convoria_done() { [ -f "$data/prev.bmp" ] && grep -qF "$example" "$data/Recent.txt" 2>/dev/null; }
for _ in $(seq 1 100); do
  convoria_done || ! kill -0 "$program_pid" 2>/dev/null && break
  sleep 0.2
done
if still_running "$scratch/convoria.log" && convoria_done; then
  pass "Convoria opened the example and keeps Recent.txt and prev.bmp in $data"
else
  fail "Convoria did not start on the example with its files in $data"
fi
stop_program
owner=$(stat -c %U "$data/Recent.txt" 2>/dev/null || echo none)
[ "$owner" = "$user" ] || fail "Recent.txt belongs to $owner, not to $user who ran Convoria"

start_program "$scratch/vistrel.log" "$usr/bin/Vistrel" "$work/panel.ini"
sleep 2
if still_running "$scratch/vistrel.log"; then
  pass "Vistrel runs on the example's PanelConfig"
else
  fail "Vistrel ended at once"
fi
stop_program

left=$(pgrep -f "^$usr/bin/" || true)
if [ -n "$left" ]; then
  fail "programs still running after they were ended: $left"
  kill $left 2>/dev/null || true
fi

(cd "$root" && find . -printf '%p %s %T@\n' | sort) >"$scratch/root-after"
if cmp -s "$scratch/root-before" "$scratch/root-after"; then
  pass "the installed files are unchanged"
else
  diff "$scratch/root-before" "$scratch/root-after" || true
  fail "the programs changed the installed files"
fi

echo "package: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
