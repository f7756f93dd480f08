#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quiba needs.
# Idempotent: when everything is present it only checks and returns quickly.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6svg6
  libqscintilla2-qt6-dev
  libmagick++-dev
  libgtest-dev libgmock-dev
  sharutils
  xdg-utils desktop-file-utils shared-mime-info
  dpkg-dev appstream
  zip unzip p7zip-full libarchive-tools python3
  libarchive-dev
  tar gzip bzip2 xz-utils zstd lz4 lzip ncompress cpio binutils gcab
  zlib1g-dev libdeflate-dev
  # the engine's field libraries; their static archives (.a) also go into the
  # self-extractor, which must need nothing but the C library where it runs
  libssl-dev libbz2-dev liblzma-dev libzstd-dev
  xvfb xauth imagemagick x11-utils openbox xdotool
  poppler-utils
  clang libclang-rt-14-dev
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
