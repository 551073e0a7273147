#!/usr/bin/env bash
# Fails when a source folder includes a header from a folder above it, or
# when code below the window layer includes a Qt header that is not QtCore
# (QtNetwork only for the host look-ups of platform/network).
#   tools/check-layers.sh [project root]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

# Lowest first; a folder may include itself and the folders before it.
layers=(file-properties platform irc lists settings session dcc scripting windows app)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
window_rank=${rank[windows]}

qt_include=$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt6*' | head -n 1)
qt_include=${qt_include%/QtCore}

failures=0
while IFS= read -r file; do
  from=${file%%/*}
  while IFS= read -r header; do
    to=${header%%/*}
    [[ -n "${rank[$to]:-}" ]] || continue
    if (( rank[$to] > rank[$from] )); then
      echo "$file includes \"$header\": $to is above $from"
      failures=$((failures + 1))
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")

  (( rank[$from] < window_rank )) || continue
  while IFS= read -r header; do
    name=${header#*/}
    module=QtCore
    [[ "$header" == */* ]] && module=${header%%/*}
    [[ "$file" == platform/network/* && "$module" == QtNetwork ]] && continue
    [[ "$file" == platform/network/* && -e "$qt_include/QtNetwork/$name" ]] && continue
    if [[ "$module" != QtCore || ! -e "$qt_include/QtCore/$name" ]]; then
      echo "$file includes <$header>, which is not QtCore"
      failures=$((failures + 1))
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+<(Q[A-Za-z0-9_/]+(\.h)?)>.*/\1/p' "$file")
done < <(find "${layers[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) 2>/dev/null | sort)

if (( failures > 0 )); then
  echo "$failures include(s) break the layers: ${layers[*]} (lowest first)."
  exit 1
fi
echo "Layers hold: ${layers[*]} (lowest first)."
