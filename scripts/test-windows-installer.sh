# SPDX-License-Identifier: GPL-3.0-or-later
# Part of scripts/test-windows.sh (sourced, with its variables: wine, wineserver, scratch, dist,
# folder, version, source_dir, checks, check, fail, step): the installer under Wine.
#   1. silent install for the current user: the files, the example, the Start menu, the .dlg
#      type and the entry in Apps & features;
#   2. the installed programs started with the real windows platform in a virtual X server:
#      Convoria.exe on the example, saving it under a new name through its Save As dialog, the
#      file compared byte for byte with what the Linux Convoria saves of the same example;
#      Vistrel.exe; convoria-cli.exe;
#   3. silent uninstall: nothing of the kit stays, the author's files do;
#   4. silent install and uninstall for every user (Program Files, HKEY_LOCAL_MACHINE).

setup_exe=$dist/ConvoriaSetup-$version.exe
[ -f "$setup_exe" ] || fail "no installer $setup_exe"
[ -f "$dist/Convoria-$version-windows.zip" ] || fail "no zip"
# A here-string, not a pipe: under pipefail, grep -q leaving the pipe early can fail unzip with
# SIGPIPE, and so this check, at random.
zip_list=$(unzip -l "$dist/Convoria-$version-windows.zip") || fail "the zip cannot be listed"
grep -q 'Convoria/Convoria.exe' <<< "$zip_list" || fail "the zip holds no Convoria.exe"
check

win_echo() { "$wine" cmd /c echo "$1" 2>/dev/null | tr -d '\r'; }
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
reg_value() {  # KEY [VALUE]: the value's data, empty when missing
  local out
  if [ -n "${2:-}" ]; then out=$("$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || return 0
  else out=$("$wine" reg query "$1" /ve 2>/dev/null | tr -d '\r') || return 0; fi
  echo "$out" | sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | head -1
}
reg_exists() { "$wine" reg query "$1" >/dev/null 2>&1; }
# Runs an NSIS installer or uninstaller and waits for it and everything it started.
run_nsis() { "$wine" "$@" >/dev/null 2>&1 || true; "$wineserver" -w; }

local_appdata=$(win_echo '%LOCALAPPDATA%')
appdata=$(win_echo '%APPDATA%')
[ -n "$local_appdata" ] && [ -n "$appdata" ] || fail "Wine names no AppData folders"
user_dir_win="$local_appdata\\Programs\\Convoria"
user_dir=$(unix_path "$user_dir_win")
start_menu=$(unix_path "$appdata\\Microsoft\\Windows\\Start Menu\\Programs")
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Convoria'

step "installing silently for the current user"
run_nsis "$setup_exe" /S /CurrentUser
[ -f "$user_dir/Convoria.exe" ] || fail "nothing installed in $user_dir_win"
(cd "$folder" && find . -type f | sort) >"$scratch/shipped.txt"
while read -r f; do
  cmp -s "$folder/$f" "$user_dir/$f" || fail "installed $f differs from the program folder's"
done <"$scratch/shipped.txt"
check
[ -f "$user_dir/Uninstall.exe" ] || fail "no Uninstall.exe"
for f in example.dlg panel.ini Images/panel.bmp Images/player.bmp; do
  [ -f "$user_dir/Examples/$f" ] || fail "the installer made no Examples/$f"
done
check
[ -f "$start_menu/Convoria.lnk" ] && [ -f "$start_menu/Vistrel.lnk" ] || fail "no Start menu entries in $start_menu"
check
[ "$(reg_value 'HKCU\Software\Classes\.dlg')" = "Convoria File" ] || fail ".dlg is not a Convoria File"
[ "$(reg_value 'HKCU\Software\Classes\Convoria File\Shell\Open\Command')" = "\"$user_dir_win\\Convoria.exe\" \"%1\"" ] \
  || fail "conversation files do not open in the installed Convoria: $(reg_value 'HKCU\Software\Classes\Convoria File\Shell\Open\Command')"
[ "$(reg_value 'HKCU\Software\Classes\Convoria File\DefaultIcon')" = "$user_dir_win\\Convoria.exe,1" ] || fail "no conversation icon"
check
[ "$(reg_value "HKCU\\$uninstall_key" DisplayName)" = Convoria ] || fail "no entry in Apps & features"
[ "$(reg_value "HKCU\\$uninstall_key" DisplayVersion)" = "$version" ] || fail "Apps & features shows another version"
reg_exists "HKLM\\$uninstall_key" && fail "a per-user install wrote to HKEY_LOCAL_MACHINE"
check

step "starting the installed programs in a virtual X server"
cli_help=$("$wine" "$user_dir/convoria-cli.exe" --help 2>&1 | tr -d '\r') || fail "convoria-cli.exe --help failed"
grep -q '^usage\|^Usage\|convoria-cli' <<< "$cli_help" || fail "convoria-cli.exe --help said: $cli_help"
check

# A Wine session started without a display keeps its desktop without one: end it first.
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w
display=
for n in $(seq 90 99); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
done
[ -n "$display" ] || fail "no free X display between :90 and :99"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
xdpyinfo >/dev/null 2>&1 || fail "the virtual X server did not start"

# Waits for a visible top-level window whose title matches (at most the given half seconds,
# 240 unless told); prints its id.
wait_window() {
  local pattern=$1 tries=${2:-240} id
  for _ in $(seq "$tries"); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.5
  done
  return 1
}
# Saves the file shown in a program's main window under a new name through File > Save As,
# typing target, and waits for the file saved to appear. Without a window manager the keys can
# reach the window before it has the keyboard focus and the menu stays shut: the menu is tried
# up to three times. The name is typed slowly: xdotool types a character the keyboard map lacks
# (the Cyrillic ones) by changing the map for it, and Wine drops or mixes up such characters
# when the changes come quickly ("Разговор" once arrived as "Разго"), which would save under
# another name.
save_as() {
  local window=$1 target=$2 saved=$3 dialog= attempt
  for attempt in 1 2 3; do
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 1
    xdotool key --clearmodifiers alt+f
    sleep 1
    xdotool key --clearmodifiers a
    dialog=$(wait_window '^Save' 40) && break
    echo "windows: File > Save As showed no dialog (attempt $attempt)" >&2
    xdotool key --clearmodifiers Escape  # a menu left open
  done
  [ -n "$dialog" ] || return 1
  xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  sleep 1
  # The name field holds the current name, selected or not: clear it as a person would.
  xdotool key --clearmodifiers End shift+Home BackSpace
  xdotool type --delay 150 "$target"
  sleep 0.5
  xdotool key --clearmodifiers Return
  for _ in $(seq 60); do [ -s "$saved" ] && return 0; sleep 0.5; done
  return 1
}

example_win="$user_dir_win\\Examples\\example.dlg"
saved_win="$local_appdata\\Gespeichert – Разговор.dlg"
saved=$(unix_path "$saved_win")
rm -f "$saved"
"$wine" "$user_dir/Convoria.exe" "$example_win" >"$scratch/convoria-win.log" 2>&1 &
shown() {  # on failure: what the screen and the program showed, kept in the build folder
  import -window root "$build/smoke-failure.png" 2>/dev/null || true
  cat "$scratch"/*-win.log >&2 2>/dev/null || true
}
main=$(wait_window '^Convoria') || { shown; fail "Convoria.exe showed no main window"; }
check
save_as "$main" "$saved_win" "$saved" || { shown; fail "Convoria.exe did not save the example as $saved_win"; }
sleep 1
# Both names in the recent list, newest first: the Cyrillic one as UTF-8 (Windows-1252 cannot
# hold it), the opened one with its drive letter.
recent=$(tr -d '\r' <"$user_dir/Recent.txt" | head -2)
[ "$recent" = "$saved_win"$'\n'"$example_win" ] || fail "Recent.txt lists: $recent"
xdotool key --clearmodifiers --window "$main" ctrl+q 2>/dev/null || true
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w
check

# The Linux Convoria saves the same file the same way.
linux_convoria=$source_dir/build/kit/Convoria
if [ ! -x "$linux_convoria" ]; then
  step "building the Linux Convoria to compare with"
  (cd "$source_dir" && scripts/build.sh -DKIT_BUILD_TESTS=OFF >/dev/null 2>&1 || cmake --build build -j"$(nproc)" --target Convoria >/dev/null)
fi
linux_copy=$scratch/linux/example.dlg
mkdir -p "$scratch/linux" "$scratch/linux-data"
cp "$user_dir/Examples/example.dlg" "$linux_copy"
linux_saved=$scratch/linux/linux-saved.dlg
XDG_DATA_HOME=$scratch/linux-data "$linux_convoria" "$linux_copy" >"$scratch/convoria-linux.log" 2>&1 &
linux_pid=$!
linux_main=$(wait_window '^Convoria.*example') || fail "the Linux Convoria showed no main window"
save_as "$linux_main" "$linux_saved" "$linux_saved" || fail "the Linux Convoria did not save the example"
kill "$linux_pid" 2>/dev/null || true
cmp "$saved" "$linux_saved" || fail "Convoria.exe's save differs from the Linux Convoria's"
check

"$wine" "$user_dir/Vistrel.exe" "$user_dir_win\\Examples\\panel.ini" >"$scratch/vistrel-win.log" 2>&1 &
wait_window 'Vistrel|panel\.ini' >/dev/null || fail "Vistrel.exe showed no window"
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w
check
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
unset DISPLAY

step "uninstalling silently"
# The author's own work in the program folder, which the uninstaller must leave.
mkdir -p "$user_dir/Projects/Mine"
printf 'the author' >"$user_dir/Projects/Mine/WDLAction.wdl"
printf 'the author' >"$user_dir/Fonts/mine.bmp"
run_nsis "$user_dir/Uninstall.exe" /S
left=$(cd "$user_dir" 2>/dev/null && find . -type f | sort | tr '\n' ' ')
[ "$left" = "./Fonts/mine.bmp ./Projects/Mine/WDLAction.wdl " ] || fail "after uninstalling, the folder holds: $left"
check
[ ! -e "$start_menu/Convoria.lnk" ] && [ ! -e "$start_menu/Vistrel.lnk" ] || fail "the Start menu entries stayed"
reg_exists 'HKCU\Software\Classes\.dlg' && fail "the .dlg type stayed"
reg_exists 'HKCU\Software\Classes\Convoria File' && fail "the Convoria File type stayed"
reg_exists "HKCU\\$uninstall_key" && fail "the entry in Apps & features stayed"
check
rm -rf "$user_dir"

step "installing and uninstalling silently for every user"
machine_dir_win=$(win_echo '%ProgramW6432%')\\Convoria
machine_dir=$(unix_path "$machine_dir_win")
common_menu=$(unix_path "$(win_echo '%ProgramData%')\\Microsoft\\Windows\\Start Menu\\Programs")
run_nsis "$setup_exe" /S /AllUsers
[ -f "$machine_dir/Convoria.exe" ] && [ -f "$machine_dir/Examples/example.dlg" ] || fail "nothing installed in $machine_dir_win"
[ -f "$common_menu/Convoria.lnk" ] || fail "no Start menu entry for every user"
[ "$(reg_value 'HKLM\Software\Classes\Convoria File\Shell\Open\Command')" = "\"$machine_dir_win\\Convoria.exe\" \"%1\"" ] \
  || fail "conversation files do not open in Convoria for every user"
[ "$(reg_value "HKLM\\$uninstall_key" DisplayName)" = Convoria ] || fail "no entry in Apps & features for every user"
check
run_nsis "$machine_dir/Uninstall.exe" /S
[ ! -e "$machine_dir" ] || fail "after uninstalling, $machine_dir_win holds: $(cd "$machine_dir" && find . | tr '\n' ' ')"
[ ! -e "$common_menu/Convoria.lnk" ] || fail "the Start menu entry for every user stayed"
reg_exists 'HKLM\Software\Classes\Convoria File' && fail "the Convoria File type of every user stayed"
reg_exists "HKLM\\$uninstall_key" && fail "the entry in Apps & features of every user stayed"
check
