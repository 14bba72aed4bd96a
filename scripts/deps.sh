#!/usr/bin/env bash
# Installs the Debian packages the console and its tests need, when missing
# (apt-get, as root or through sudo).
# usage: scripts/deps.sh
set -euo pipefail
# shellcheck source=lib/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/usage.sh"
no_arguments "$@"
pkgs=(cmake ninja-build pkg-config g++ make
      qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-serialport-dev qt6-charts-dev
      qt6-translations-l10n qt6-qpa-plugins libgl-dev
      libhidapi-dev libudev-dev libgtest-dev libgmock-dev libbenchmark-dev
      clang libclang-rt-14-dev clang-format clang-tidy ccache lld
      iproute2 util-linux xvfb
      fonts-liberation2 fonts-dejavu-core)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
