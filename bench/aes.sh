#!/usr/bin/env bash
# AES-256 throughput of quiba-cli against 7-Zip on the same file, in one run: adding
# the file stored (-l 0 / -mx=0, so the figure is encryption, authentication and CRC,
# not compression), testing the archive (decryption, authentication and CRC, nothing
# written) and extracting it to /dev/shm. Each figure is the median of several runs
# (process start included) and is shown as MB/s and as a ratio to 7-Zip's time on
# the same row (below 1: Quiba is faster). Each tool also reads the other's archive.
#
# Environment:
#   QUIBA_BENCH_MB=N       size of the file in MB (default 256; random bytes)
#   QUIBA_BENCH_REPS=N     runs per figure (default 3)
#   QUIBA_BENCH_BUILD      build folder for quiba-cli (default /tmp/quiba-bench-build)
#   QUIBA_BENCH_DATA       work folder (default /dev/shm/quiba-bench-aes)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUIBA_BENCH_BUILD:-/tmp/quiba-bench-build}
DATA=${QUIBA_BENCH_DATA:-/dev/shm/quiba-bench-aes}
MB=${QUIBA_BENCH_MB:-256}
REPS=${QUIBA_BENCH_REPS:-3}
PASSWORD="bench-Passw0rd"

command -v 7z >/dev/null || { echo "7z is not installed" >&2; exit 1; }

echo "Building quiba-cli (Release) in $BUILD" >&2
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBA_ENGINE_ONLY=ON >/dev/null
cmake --build "$BUILD" --target quiba-cli -j"$(nproc)" >/dev/null
QUIBA="$BUILD/cli/quiba-cli"

rm -rf "$DATA"
mkdir -p "$DATA"
cd "$DATA"
head -c $((MB * 1000 * 1000)) /dev/urandom > file.bin
printf '%s\n' "$PASSWORD" > pw
BYTES=$(stat -c %s file.bin)

# Median wall-clock seconds of REPS runs of a command line; $prepare runs before each.
median() {
    local prepare=$1 command=$2 times=()
    for _ in $(seq "$REPS"); do
        eval "$prepare"
        local start end
        start=$(date +%s.%N)
        eval "$command" >/dev/null 2>&1 || { echo "failed: $command" >&2; exit 1; }
        end=$(date +%s.%N)
        times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
    done
    printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((REPS + 1) / 2))p"
}

row() {
    local label=$1 ours=$2 theirs=$3
    awk -v label="$label" -v bytes="$BYTES" -v ours="$ours" -v theirs="$theirs" \
        'BEGIN { printf "%-34s %9.1f MB/s %9.1f MB/s %8.2f\n", label, bytes / 1e6 / ours, bytes / 1e6 / theirs, ours / theirs }'
}

printf '%-34s %14s %14s %8s\n' "AES-256, $MB MB stored" "quiba-cli" "7z" "ratio"

ours=$(median "rm -f q.zip" "'$QUIBA' add -q -l 0 --aes --password-file pw q.zip file.bin")
theirs=$(median "rm -f s.zip" "7z a -tzip -mx=0 -mem=AES256 -p'$PASSWORD' s.zip file.bin")
row "encrypt (add)" "$ours" "$theirs"

ours=$(median ":" "'$QUIBA' test -q --password-file pw q.zip")
theirs=$(median ":" "7z t -p'$PASSWORD' s.zip")
row "decrypt + CRC (test own archive)" "$ours" "$theirs"

ours=$(median "rm -rf xq" "'$QUIBA' extract -q --password-file pw s.zip -d xq")
theirs=$(median "rm -rf xs" "7z x -y -p'$PASSWORD' -oxs q.zip")
row "decrypt + write (other's archive)" "$ours" "$theirs"

cmp file.bin xq/file.bin && cmp file.bin xs/file.bin
rm -rf "$DATA"
