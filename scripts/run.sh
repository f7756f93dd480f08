#!/usr/bin/env bash
# Installs what Quiba needs, builds it and starts it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake --preset default >/dev/null
fi
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)"

if [ -x build/app/quiba ]; then
  exec build/app/quiba "$@"
elif [ -x build/cli/quiba-cli ]; then
  exec build/cli/quiba-cli "$@"
else
  echo "The window program is not built yet. Built so far:"
  find build -maxdepth 3 -type f \( -name '*.a' -o -perm -u+x \) ! -path '*/CMakeFiles/*' | sort
fi
