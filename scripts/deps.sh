#!/usr/bin/env bash
# Installs the Debian packages the game needs to build and test, only those
# that are missing. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config python3 lld
  libsqlite3-dev libglm-dev libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libbullet-dev libsdl2-dev libstb-dev libopenal-dev libcurl4-openssl-dev fonts-dejavu-core
  libssl-dev  # the HTTPS server of the download tests
  libegl-mesa0 libgl1-mesa-dri  # the software OpenGL the offscreen renderer tests draw with
)

missing=()
for p in "${packages[@]}"; do
  # one status line per installed architecture (a machine may hold foreign ones too)
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -x "install ok installed" >/dev/null || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
