#!/usr/bin/env bash
# Fails when a source folder includes a header from a folder above it, when
# code below the window layer includes a Qt header that is not QtCore
# (QtNetwork only for the host look-ups of platform/network), or when a room
# of session/ includes what it must reach through ConnectionContext.
#   tools/check-layers.sh [project root]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

# Lowest first; a folder may include itself and the folders before it.
layers="file-properties platform irc lists settings session dcc scripting windows app"

qt_include=$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt6*' | head -n 1)
qt_include=${qt_include%/QtCore}
# Qt headers that code below the windows may include.
allowed_qt=$( (ls "$qt_include/QtCore"; ls "$qt_include/QtNetwork" | sed 's/^/network:/') | tr '\n' ' ')

find $layers -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 2>/dev/null |
  xargs -0 grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]+[<"]' |
  awk -v layers="$layers" -v allowed="$allowed_qt" '
    BEGIN {
      n = split(layers, names, " ")
      for (i = 1; i <= n; i++) rank[names[i]] = i
      m = split(allowed, list, " ")
      for (i = 1; i <= m; i++) ok[list[i]] = 1
      failures = 0
    }
    {
      file = substr($0, 1, index($0, ":") - 1)
      from = file; sub(/\/.*/, "", from)
      line = substr($0, index($0, ":") + 1)
      if (match(line, /"[^"]+"/)) {
        header = substr(line, RSTART + 1, RLENGTH - 2)
        to = header; sub(/\/.*/, "", to)
        if ((to in rank) && rank[to] > rank[from]) {
          printf "%s includes \"%s\": %s is above %s\n", file, header, to, from
          failures++
        }
      } else if (rank[from] < rank["windows"] && match(line, /<Q[A-Za-z0-9_\/.]+>/)) {
        header = substr(line, RSTART + 1, RLENGTH - 2)
        name = header; module = "QtCore"
        if (index(header, "/")) { module = header; sub(/\/.*/, "", module); name = header; sub(/^[^\/]*\//, "", name) }
        network = (file ~ /^platform\/network\//)
        if (!((module == "QtCore" && (name in ok)) || (network && (module == "QtNetwork" || module == "QtCore") && (("network:" name) in ok)))) {
          printf "%s includes <%s>, which is not QtCore\n", file, header
          failures++
        }
      }
    }
    END {
      if (failures > 0) { printf "%d include(s) break the layers: %s (lowest first).\n", failures, layers; exit 1 }
      printf "Layers hold: %s (lowest first).\n", layers
    }'

# The rooms of session/: the handler rooms (inbound, commands, ctcp) reach
# each other only through ConnectionContext; the rooms below them include
# none of them; no room includes the connection itself.
handler_rooms="inbound commands ctcp"
room_failures=0
for dir in session/*/; do
  room=$(basename "$dir")
  for file in $(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \)); do
    while read -r header; do
      target=$(echo "$header" | sed -E 's#^session/([^/]+)/.*#\1#')
      if [[ "$header" == "session/ServerConnection.h" ]]; then
        echo "$file includes \"$header\": a room reaches the connection through ConnectionContext"
        room_failures=$((room_failures + 1))
      elif [[ "$header" == session/*/* && "$target" != "$room" && " $handler_rooms " == *" $target "* ]]; then
        echo "$file includes \"$header\": $room reaches $target only through ConnectionContext"
        room_failures=$((room_failures + 1))
      fi
    done < <(grep -hoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"session/[^"]+"' "$file" | sed -E 's/.*"(.*)"/\1/')
  done
done
if [[ $room_failures -gt 0 ]]; then
  echo "$room_failures include(s) break the rooms of session/."
  exit 1
fi
echo "The rooms of session/ hold: $handler_rooms meet only through ConnectionContext."
