#!/usr/bin/env bash
# Builds Quiba and installs it for the current user, without root: the programs into
# ~/.local/bin, the menu entry, icons, MIME types and manual page under ~/.local/share.
# Then tells the desktop about them (desktop, MIME and icon databases), skipping any
# of those tools the system does not have.
#
#   scripts/install.sh            install into ~/.local
#   PREFIX=/opt/quiba scripts/install.sh
#
# The build needs the packages scripts/deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix="${PREFIX:-$HOME/.local}"
build="${BUILD_DIR:-build-install}"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$build" -j "$jobs" --target quiba quiba-cli Xtrahead
cmake --install "$build" --prefix "$prefix"

# Runs a database update when its tool exists; a missing tool or a failing update
# only means the desktop notices the new files a little later.
refresh() {
  local tool="$1"
  shift
  if command -v "$tool" >/dev/null 2>&1; then
    "$tool" "$@" || echo "install: $tool failed; the desktop will pick up the files later" >&2
  fi
}
refresh update-desktop-database -q "$prefix/share/applications"
if [ -d "$prefix/share/mime/packages" ]; then
  refresh update-mime-database "$prefix/share/mime"
fi
refresh gtk-update-icon-cache -q -t -f "$prefix/share/icons/hicolor"

echo "Quiba installed into $prefix"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "Add $prefix/bin to PATH to start quiba and quiba-cli from a terminal." ;;
esac
