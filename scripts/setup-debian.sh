#!/usr/bin/env bash
# Installs the Debian packages that building and running Velko need; with
# --tests, also those that its tests, benchmarks and fuzz targets need.
# Installs only when something is missing; never reads stdin.
#   scripts/setup-debian.sh           for ./run.sh and cmake -DVELKO_TESTS=OFF
#   scripts/setup-debian.sh --tests   for ./test.sh
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config qt6-base-dev libpcre2-dev libsodium-dev
  libcanberra-dev libphp8.2-embed php8.2-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev ngircd clang-14 libclang-rt-14-dev
  fonts-dejavu-core xvfb xauth imagemagick twm weechat-headless weechat-plugins
  attr desktop-file-utils appstream groff-base irssi tmux
)

packages=("${build_packages[@]}")
case "${1:-}" in
  --tests) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root: apt-get update && $install_line" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update </dev/null
apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
