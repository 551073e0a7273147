#!/usr/bin/env bash
# Stages an install as a distribution's package build does
# (DESTDIR=<stage> cmake --install <build> --prefix /usr) and checks what it
# holds: the program, which finds its private library through a RUNPATH
# relative to itself and answers --version without a display; the library
# alone (no development link, no headers); a valid desktop entry and
# AppStream metainfo under the application id; the icons, the manual page
# and the licence.
#   tests/install/check-install.sh <build folder> <application id> <version line>
set -euo pipefail
build=$1
app_id=$2
version_line=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
usr=$stage/usr

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

program=$usr/bin/velko
library=$usr/lib/velko/libattrix.so.1
entry=$usr/share/applications/$app_id.desktop
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
svg=$usr/share/icons/hicolor/scalable/apps/velko.svg
png=$usr/share/icons/hicolor/48x48/apps/velko.png
manual=$usr/share/man/man1/velko.1
licence=$usr/share/doc/velko/LICENSE

[[ -x $program ]] || fail "no program at $program"
[[ -f $library && ! -L $library ]] || fail "no library file at $library"
links=$(find "$usr/lib" -name '*.so' 2>/dev/null)
[[ -z $links ]] || fail "unversioned library links installed: $links"
[[ ! -e $usr/include ]] || fail "headers installed in $usr/include"
[[ -f $svg ]] || fail "no scalable icon at $svg"
[[ -f $png ]] || fail "no 48x48 icon at $png"
# A PNG's header holds its width and height as 32-bit numbers at bytes 16..23.
[[ -f $png && $(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n') == 0000003000000030 ]] ||
  fail "$png is not 48x48"
cmp -s "$licence" "$source_dir/LICENSE" || fail "no copy of LICENSE at $licence"

if [[ -f $entry ]]; then
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [[ $exec_program == velko ]] || fail "Exec names '$exec_program', not the installed velko"
  [[ $(sed -n 's/^Icon=//p' "$entry") == velko ]] || fail "Icon is not the installed velko icon"
else
  fail "no desktop entry at $entry"
fi

if [[ -f $metainfo ]]; then
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >&2 || fail "appstreamcli validate rejects $metainfo"
  else
    echo "appstreamcli is not installed: $metainfo not validated" >&2
  fi
  grep -q "<id>$app_id</id>" "$metainfo" || fail "$metainfo is not the component $app_id"
  launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
  [[ -f $usr/share/applications/$launchable ]] || fail "the launchable '$launchable' is not installed"
else
  fail "no metainfo at $metainfo"
fi

if [[ -f $manual ]]; then
  warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1) || fail "groff cannot format $manual"
  [[ -z $warnings ]] || fail "groff warns about $manual: $warnings"
else
  fail "no manual page at $manual"
fi

# The staged program loads the staged library, not the build tree's.
runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[[ $runpath == '$ORIGIN/../lib/velko' ]] || fail "RUNPATH is '$runpath', not \$ORIGIN/../lib/velko"
resolved=$(env -u LD_LIBRARY_PATH ldd "$program" | awk '$1 == "libattrix.so.1" { print $3 }')
if [[ -z $resolved || ! -f $resolved ]]; then
  fail "ldd does not resolve libattrix.so.1: '$resolved'"
elif [[ $(realpath -m "$resolved") != $(realpath -m "$library") ]]; then
  fail "libattrix.so.1 resolves to $resolved, not $library"
fi

# --version needs no display: with none at all it still answers.
if version=$(env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --version); then
  [[ $version == "$version_line" ]] || fail "velko --version prints '$version', not '$version_line'"
else
  fail "velko --version exits with $?"
fi

exit $((failures > 0))
