#!/usr/bin/env bash
# Builds the Debian package quiba_VERSION_ARCH.deb into DIR (made when missing; the
# current folder when none is given):
#
#   scripts/package.sh DIR
#   sudo apt install ./DIR/quiba_*.deb
#
# The programs are built for release in build-package (BUILD_DIR to change), only
# they and no tests; CPack's DEB generator then packs what they install under /usr
# and computes Depends from the libraries they link (dpkg-shlibdeps).
set -euo pipefail

out="$(realpath -m "${1:-.}")"
cd "$(dirname "$0")/.."

scripts/deps.sh

build="${BUILD_DIR:-build-package}"
jobs="$(nproc 2>/dev/null || echo 2)"
# The install step of cpack builds nothing more than the programs built below.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "$jobs" --target quiba quiba-cli Xtrahead

mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
# cpack's work folder is of no use beside the package.
rm -rf "$out/_CPack_Packages"
ls "$out"/quiba_*.deb
