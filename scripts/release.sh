#!/usr/bin/env bash
# A release from one command on Debian:
#   scripts/release.sh
# installs the Debian packages it needs (scripts/deps.sh: the mingw-w64 compilers and NSIS),
# builds the two programs in release mode and packs them, symbols stripped, into
#   build/release/Kestrune-<version>-setup.exe      the installer (NSIS, res/Kestrune.nsi)
#   build/release/Kestrune-<version>-portable.zip   the same programs in a folder of their own
# The version is the one of project(... VERSION ...) in CMakeLists.txt. KESTRUNE_BUILD_DIR picks
# another build folder.
set -eu
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KESTRUNE_BUILD_DIR:-$top/build}"
"$top/scripts/deps.sh"
"$top/scripts/build.sh" "$build" --target release
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
cd "$build/release"
for f in "Kestrune-$version-setup.exe" "Kestrune-$version-portable.zip"; do
  [ -s "$f" ] || { echo "release: $f was not made" >&2; exit 1; }
  printf '%s  %s bytes\n' "$build/release/$f" "$(stat -c %s "$f")"
done
sha256sum "Kestrune-$version-setup.exe" "Kestrune-$version-portable.zip" > "Kestrune-$version.sha256"
