#!/usr/bin/env bash
# Starts Quiba under a virtual X display with a sample archive open and saves a
# screenshot of the screen: scripts/screenshot.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-quiba-screenshot.png}"

scripts/deps.sh
[ -f build/CMakeCache.txt ] || cmake --preset default >/dev/null
cmake --build --preset default --target quiba >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/sample.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.comment = b"Sample archive"
    for name, data in [("readme.txt", b"Quiba sample\n" * 40), ("docs/manual.html", b"<p>manual</p>" * 300),
                       ("docs/img/logo.png", bytes(range(256)) * 20), ("src/main.cpp", b"int main() {}\n" * 90),
                       ("src/util.h", b"#pragma once\n" * 30), ("setup.exe", bytes(4096))]:
        z.writestr(name, data)
PY

export XDG_CONFIG_HOME="$work/config"
# A fresh configuration, without the tip of the day in front of the window.
mkdir -p "$XDG_CONFIG_HOME/Quiba"
printf '[%%General]\nStartupTips=0\n' > "$XDG_CONFIG_HOME/Quiba/Quiba.ini"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  build/app/quiba "$1" &
  pid=$!
  sleep 3
  import -window root "$2"
  kill $pid
' _ "$work/sample.zip" "$out"
echo "saved $out"
