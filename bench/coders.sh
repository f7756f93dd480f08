#!/bin/sh
# The coder micro-benchmarks: builds quiba_bench (optimised) and runs it on a large
# real file and a folder of mixed files, made from what the system has. Extra
# arguments go to quiba_bench (e.g. benchmark names: bench/coders.sh deflate).
# bench/run.sh is the whole-program benchmark against the peer tools.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUIBA_BENCH_BUILD:-/tmp/quiba-bench-build}
DATA=${QUIBA_BENCH_DATA:-/tmp/quiba-bench-data}

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBA_ENGINE_ONLY=ON >/dev/null
cmake --build "$BUILD" --target quiba_bench -j1

# The large file: about 32 MB of real data, half headers (text), half programs.
mkdir -p "$DATA"
if [ ! -s "$DATA/big.bin" ]; then
    { tar cf - -C /usr/include . 2>/dev/null | head -c 16000000
      tar cf - -C /usr/bin . 2>/dev/null | head -c 16000000; } > "$DATA/big.bin"
fi

# The machine's load goes with the figures: other work on the cores disturbs even
# CPU-time measurements (caches, shared cores), alike for every contender of a run.
echo "load before: $(uptime)"
"$BUILD/bench/quiba_bench" --big "$DATA/big.bin" --dir /usr/share/doc --dir-mb 16 "$@"
echo "load after: $(uptime)"
