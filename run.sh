#!/usr/bin/env bash
# Installs what building and running need when it is missing, builds Velko
# and starts it. Only the program is built, without the tests and their
# tools (those are ./test.sh's, in build-test/).
#   ./run.sh             set up, build, start
#   ./run.sh --no-start  set up and build only
set -euo pipefail
cd "$(dirname "$0")"

start=1
[[ "${1:-}" == "--no-start" ]] && start=0

scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKO_TESTS=OFF >/dev/null
cmake --build build --target velko

[[ $start -eq 1 ]] || exit 0
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Velko needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  exit 1
fi
exec build/app/velko "$@"
