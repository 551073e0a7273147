#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop needs:
# the program, the versioned library it finds there, a valid desktop entry
# naming the installed program and icon, and the icons.
#   tests/install/check-install.sh <build folder> <library folder relative to the prefix>
set -euo pipefail
build=$1
libdir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

program=$prefix/bin/velko
library=$prefix/$libdir/libattrix.so.1
entry=$prefix/share/applications/velko.desktop
svg=$prefix/share/icons/hicolor/scalable/apps/velko.svg
png=$prefix/share/icons/hicolor/48x48/apps/velko.png

[[ -x $program ]] || fail "no program at $program"
[[ -f $library && ! -L $library ]] || fail "no library file at $library"
[[ $(readlink "$prefix/$libdir/libattrix.so" 2>/dev/null) == libattrix.so.1 ]] ||
  fail "libattrix.so is not a link to libattrix.so.1"
[[ -f $svg ]] || fail "no scalable icon at $svg"
[[ -f $png ]] || fail "no 48x48 icon at $png"
# A PNG's header holds its width and height as 32-bit numbers at bytes 16..23.
[[ -f $png && $(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n') == 0000003000000030 ]] ||
  fail "$png is not 48x48"

if [[ -f $entry ]]; then
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [[ $exec_program == velko ]] || fail "Exec names '$exec_program', not the installed velko"
  [[ $(sed -n 's/^Icon=//p' "$entry") == velko ]] || fail "Icon is not the installed velko icon"
else
  fail "no desktop entry at $entry"
fi

# The installed program loads the installed library, not the build tree's.
resolved=$(env -u LD_LIBRARY_PATH ldd "$program" | awk '$1 == "libattrix.so.1" { print $3 }')
if [[ -z $resolved || ! -f $resolved ]]; then
  fail "ldd does not resolve libattrix.so.1: '$resolved'"
elif [[ $(realpath -m "$resolved") != $(realpath -m "$library") ]]; then
  fail "libattrix.so.1 resolves to $resolved, not $library"
fi

exit $((failures > 0))
