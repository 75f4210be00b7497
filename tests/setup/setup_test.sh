#!/usr/bin/env bash
# The installer end to end, in a fresh Wine prefix of its own (BUILD/setup-test/prefix, never the
# test prefix or the user's): builds the setup and the portable archive, installs an earlier
# version and updates it in place, checks the files, the Start Menu shortcut and the uninstall
# entry, runs /CLEANJUNK from the installed copy, asks the uninstall-list cleaner's rule about
# Kestrune's own entry, uninstalls silently (keeping the user's data, then once more removing it)
# and compares the prefix's files and registry before and after.
#   tests/setup/setup_test.sh BUILD        (under an X display, e.g. inside ./test.sh)
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: $0 BUILD}" && pwd)"
[ -n "${DISPLAY:-}" ] || { echo "setup_test: no DISPLAY (run it under xvfb-run)" >&2; exit 1; }
# shellcheck source=/dev/null
. "$top/tests/wine-env.sh" "$build"
work="$build/setup-test"
export WINEPREFIX="$work/prefix"

failures=0
ok() { echo "ok   $1"; }
bad() { echo "FAIL $1"; failures=$((failures + 1)); }
check() { local what="$1"; shift; if "$@"; then ok "$what"; else bad "$what"; fi; }
quiet() { "$@" </dev/null >/dev/null 2>&1; }
# Runs a program of the prefix; answers its exit code. Its helpers must not hold our pipes.
run() { (cd "$WINEPREFIX/drive_c" && wine "$@" </dev/null >/dev/null 2>&1); }
# The data of a registry value as `reg query` shows it (letter case of the name ignored).
regval() {
  wine reg query "$1" /v "$2" 2>/dev/null </dev/null | tr -d '\r' |
    awk -v n="$2" '{ p = "    " n; rest = substr($0, length(p) + 1) }
                   tolower(substr($0, 1, length(p))) == tolower(p) && rest ~ /^ +REG_[A-Z_]+ +/ {
                     sub(/^ +REG_[A-Z_]+ +/, "", rest); print rest; exit }'
}
has_key() { wine reg query "$1" </dev/null >/dev/null 2>&1; }
# Waits until every program of the prefix has ended (the uninstaller runs from a copy of itself).
settle() { timeout 120 wineserver -w || { bad "the prefix's programs ended within 2 minutes"; quiet wineserver -k; }; }
# What the prefix holds: every file and folder of drive C: but the temp folders, and every
# registry line that names the product or its maker (key time stamps left out).
snapshot() {
  settle
  (cd "$WINEPREFIX/drive_c" && find . | grep -Eiv '/temp(/|$)' | LC_ALL=C sort) > "$1.files"
  cat "$WINEPREFIX"/system.reg "$WINEPREFIX"/user.reg | grep -Ei 'kestrune|ostrel' |
    sed -E 's/^(\[.*\]) [0-9]+$/\1/' | LC_ALL=C sort > "$1.registry"
}

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
old="0.0.1"
setup="$build/release/Kestrune-$version-setup.exe"
portable="$build/release/Kestrune-$version-portable.zip"
stage="$build/release/stage/Kestrune-$version"

# --- the release files -----------------------------------------------------------------------
cmake --build "$build" --target setup portable >"$build/setup-test.build.log" 2>&1 ||
  { cat "$build/setup-test.build.log"; echo "FAIL building the setup"; exit 1; }
check "setup built: $(basename "$setup")" test -s "$setup"
zipped="$(cmake -E tar tf "$portable" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')"
check "portable archive holds both programs in Kestrune-$version/" \
  test "$zipped" = "Kestrune-$version/ Kestrune-$version/Kestrune.exe Kestrune-$version/Scheduled_Maintenance.exe "
rm -rf "$work"
mkdir -p "$work/x"
# An earlier version: the same programs under an older number, quickly compressed.
quiet makensis -V1 "-XSetCompressor /FINAL zlib" -DVERSION="$old" -DBINDIR="$stage" \
  -DOUTFILE="$work/Kestrune-$old-setup.exe" "$top/res/Kestrune.nsi" || { echo "FAIL building the earlier setup"; exit 1; }

# --- a fresh prefix that reaches nothing of the host -------------------------------------------
quiet wineboot -i || { echo "FAIL creating the prefix"; exit 1; }
quiet wineserver -w
rm -f "$WINEPREFIX/dosdevices/z:"
ln -sfn "$work/x" "$WINEPREFIX/dosdevices/x:"
mkdir -p "$WINEPREFIX/drive_c/setup-test"
cp "$setup" "$WINEPREFIX/drive_c/setup-test/setup.exe"
cp "$work/Kestrune-$old-setup.exe" "$WINEPREFIX/drive_c/setup-test/old-setup.exe"
cp "$build/tests/kes_setupprobe.exe" "$WINEPREFIX/drive_c/setup-test/"
probe='C:\setup-test\kes_setupprobe.exe'
pf='C:\Program Files\Kestrune'
upf="$WINEPREFIX/drive_c/Program Files/Kestrune"
ushortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kestrune.lnk"
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrune'
runkey='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
product='HKCU\Software\Ostrel\Kestrune'
localappdata="$(wine cmd /c echo %LOCALAPPDATA% </dev/null 2>/dev/null | tr -d '\r')"
udata="$(cd "$(winepath -u "$localappdata" 2>/dev/null)" && pwd -P)/Ostrel/Kestrune"

# What is not Kestrune's and must stay: another program's start-up entry, a Kestrune start-up
# entry of a copy elsewhere, and an uninstall entry whose program is gone (the cleaner lists it).
quiet wine reg add "$runkey" /v OtherTool /d 'C:\Other\tool.exe' /f
quiet wine reg add "$runkey" /v "Clean Registry at StartUp" /d '"D:\Elsewhere\Kestrune.exe" /RegistryClean' /f
quiet wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KesGoneProgram' /v DisplayName /d 'Gone Program' /f
quiet wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KesGoneProgram' /v UninstallString /d 'C:\gone\uninst.exe' /f
snapshot "$work/before"

# --- install an earlier version, then update it in place ----------------------------------------
run 'C:\setup-test\old-setup.exe' /S
check "the earlier setup ends with 0" test $? -eq 0
check "the earlier version is registered" test "$(regval "$entry" DisplayVersion)" = "$old"
quiet wine reg add "$product" /v KesProbe /d kept /f
mkdir -p "$udata"
printf 'an earlier run\r\n' > "$udata/JunkLog.txt"
echo "the user's own notes" > "$upf/my-notes.txt"
(cd "$WINEPREFIX/drive_c" && wine "$pf\\Scheduled_Maintenance.exe" </dev/null >/dev/null 2>&1 &)
check "the resident scheduler runs" run "$probe" waitwindow "Scheduled Maintenance"

run 'C:\setup-test\setup.exe' /S
check "the setup ends with 0" test $? -eq 0
for f in Kestrune.exe Scheduled_Maintenance.exe; do
  check "installed $f is this release's" cmp -s "$stage/$f" "$upf/$f"
done
check "installed uninstall.exe" test -s "$upf/uninstall.exe"
check "the Start Menu shortcut starts the installed program" \
  sh -c "{ strings -a '$ushortcut'; strings -a -el '$ushortcut'; } | grep -qiF 'C:\\Program Files\\Kestrune\\Kestrune.exe'"
check "DisplayName" test "$(regval "$entry" DisplayName)" = "Kestrune"
check "DisplayVersion is $version after the update" test "$(regval "$entry" DisplayVersion)" = "$version"
check "Publisher" test "$(regval "$entry" Publisher)" = "Ostrel"
check "DisplayIcon" test "$(regval "$entry" DisplayIcon)" = "$pf\\Kestrune.exe,0"
check "InstallLocation" test "$(regval "$entry" InstallLocation)" = "$pf"
check "UninstallString" test "$(regval "$entry" UninstallString)" = "\"$pf\\uninstall.exe\""
check "QuietUninstallString" test "$(regval "$entry" QuietUninstallString)" = "\"$pf\\uninstall.exe\" /S"
size="$(regval "$entry" EstimatedSize)"
check "EstimatedSize ($size KB)" test "$((size))" -gt 1000
check "one uninstall entry" test "$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' </dev/null 2>/dev/null | grep -ci 'Uninstall\\Kestrune')" -eq 1
check "the update kept the setting" test "$(regval "$product" KesProbe)" = "kept"
check "the update kept the log" grep -q "an earlier run" "$udata/JunkLog.txt"
check "the update kept the user's file" test -f "$upf/my-notes.txt"
check "the update started the resident scheduler again" run "$probe" window "Scheduled Maintenance"

# --- the installed copy at work ----------------------------------------------------------------
run "$probe" junktask
echo junk > "$work/x/left.tmp"
run "$pf\\Kestrune.exe" /CLEANJUNK
check "/CLEANJUNK from the installed copy ends with 0" test $? -eq 0
check "/CLEANJUNK removed the junk file" test ! -e "$work/x/left.tmp"
check "its log is in the user's data folder" grep -q "left.tmp" "$udata/JunkLog.txt"
check "nothing was written beside the installed program" \
  test "$(cd "$upf" && ls | LC_ALL=C sort | tr '\n' ' ')" = "Kestrune.exe Scheduled_Maintenance.exe my-notes.txt uninstall.exe "
orphans="$(cd "$WINEPREFIX/drive_c" && wine "$probe" orphans </dev/null 2>/dev/null | tr -d '\r')"
check "the uninstall-list cleaner lists a dead entry" grep -qx KesGoneProgram <<<"$orphans"
check "the uninstall-list cleaner leaves Kestrune's entry alone" test -z "$(grep -ix Kestrune <<<"$orphans")"
# The start-up entries the scheduling window writes.
quiet wine reg add "$runkey" /v "Scheduled Maintenance" /d "\"$pf\\Scheduled_Maintenance.exe\"" /f
quiet wine reg add "$runkey" /v "Clean Junk Files at StartUp" /d "\"$pf\\Kestrune.exe\" /CleanJunk" /f
check "the scheduler's start-up entries are there" \
  test -n "$(regval "$runkey" "Scheduled Maintenance")" -a -n "$(regval "$runkey" "Clean Junk Files at StartUp")"

# --- uninstall silently: the user's data stays ------------------------------------------------
run "$pf\\uninstall.exe" /S
settle
for f in Kestrune.exe Scheduled_Maintenance.exe uninstall.exe; do check "uninstall removed $f" test ! -e "$upf/$f"; done
check "uninstall kept the user's file and so the folder" test -f "$upf/my-notes.txt"
check "uninstall removed the shortcut" test ! -e "$ushortcut"
check "uninstall removed the uninstall entry" sh -c "! wine reg query '$entry' </dev/null >/dev/null 2>&1"
check "uninstall removed the resident's start-up entry" test -z "$(regval "$runkey" "Scheduled Maintenance")"
check "uninstall removed the junk task's start-up entry" test -z "$(regval "$runkey" "Clean Junk Files at StartUp")"
check "uninstall kept another program's start-up entry" test "$(regval "$runkey" OtherTool)" = 'C:\Other\tool.exe'
check "uninstall kept another copy's start-up entry" test -n "$(regval "$runkey" "Clean Registry at StartUp")"
check "the resident scheduler was ended" sh -c "! (cd '$WINEPREFIX/drive_c' && wine '$probe' window 'Scheduled Maintenance' </dev/null >/dev/null 2>&1)"
check "silent uninstall kept the settings" test "$(regval "$product" KesProbe)" = "kept"
check "silent uninstall kept the logs" grep -q "left.tmp" "$udata/JunkLog.txt"

# --- install again, then uninstall removing the user's data too ---------------------------------
run 'C:\setup-test\setup.exe' /S
check "the setup installs again" test $? -eq 0
echo "the user's own file" > "$udata/my-own.txt"
run "$pf\\uninstall.exe" /S /REMOVEDATA
settle
check "removing the data removed the settings" sh -c "! wine reg query '$product' </dev/null >/dev/null 2>&1"
check "removing the data removed the logs" test ! -e "$udata/JunkLog.txt"
check "removing the data kept the user's own file" test -f "$udata/my-own.txt"

snapshot "$work/after"
# Left behind may be only the two files the user put there, with their folders.
rel="${udata#"$WINEPREFIX/drive_c"}"
expected="$(printf '%s\n' "./Program Files/Kestrune" "./Program Files/Kestrune/my-notes.txt" \
  ".${rel%/Kestrune}" ".$rel" ".$rel/my-own.txt" | LC_ALL=C sort)"
added="$(LC_ALL=C comm -13 "$work/before.files" "$work/after.files")"
removed="$(LC_ALL=C comm -23 "$work/before.files" "$work/after.files")"
check "no file of Kestrune is left but the user's" test "$added" = "$expected"
check "no file that was there before is gone" test -z "$removed"
regdiff="$(diff "$work/before.registry" "$work/after.registry")"
check "the registry holds nothing more or less of Kestrune than before" test -z "$regdiff"
if [ "$failures" -ne 0 ]; then
  echo "--- files added:"; echo "$added"; echo "--- files removed:"; echo "$removed"
  echo "--- registry:"; echo "$regdiff"
  echo "setup_test: $failures check(s) failed; the prefix stays in $WINEPREFIX"
  quiet wineserver -k
  exit 1
fi
quiet wineserver -k
rm -rf "$work"
echo "setup_test: all checks passed"
