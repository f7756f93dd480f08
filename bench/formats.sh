#!/usr/bin/env bash
# Other archive formats: quiba-cli against bsdtar (the same library underneath) on a
# .tar.gz and a .tar.zst, listing and extracting, in one run. Each figure is the median
# of several runs (process start included, output discarded) with its ratio to
# bsdtar's figure on the same row, and quiba-cli's peak memory (its bound is 50 MB for
# any archive size). Extraction goes to /dev/shm where it exists, so the disk's
# writeback does not fall into the figures.
#
# The archives hold QUIBA_BENCH_MB megabytes (default 60) of regular files: /usr/include
# and /usr/bin in path order, half each, built once under $QUIBA_BENCH_DATA.
#
# Environment:
#   QUIBA_BENCH_MB=N       megabytes of files in the archives (default 60)
#   QUIBA_BENCH_REPS=N     runs per figure (default 5)
#   QUIBA_BENCH_BUILD      build folder for quiba-cli (default /tmp/quiba-bench-build)
#   QUIBA_BENCH_CLI        a quiba-cli already built, used instead of building one
#   QUIBA_BENCH_DATA       corpus and archives (default /dev/shm/quiba-bench-formats, or
#                          /tmp/... without /dev/shm)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUIBA_BENCH_BUILD:-/tmp/quiba-bench-build}
MB=${QUIBA_BENCH_MB:-60}
REPS=${QUIBA_BENCH_REPS:-5}
if [ -d /dev/shm ]; then
    DATA=${QUIBA_BENCH_DATA:-/dev/shm/quiba-bench-formats}
else
    DATA=${QUIBA_BENCH_DATA:-/tmp/quiba-bench-formats}
fi

if [ -n "${QUIBA_BENCH_CLI:-}" ]; then
    QUIBA=$QUIBA_BENCH_CLI
else
    echo "Building quiba-cli (Release) in $BUILD" >&2
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBA_ENGINE_ONLY=ON >/dev/null
    cmake --build "$BUILD" --target quiba-cli -j"$(nproc)" >/dev/null
    QUIBA="$BUILD/cli/quiba-cli"
fi

# ---- Corpus --------------------------------------------------------------------------

# Copies the regular files of $1, in path order, into $2 until $3 bytes are taken.
take_files() {
    local from=$1 to=$2 budget=$3
    mkdir -p "$to"
    (cd "$from" && find . -type f -printf '%s\t%P\n' | LC_ALL=C sort -t $'\t' -k2) |
        awk -F '\t' -v budget="$budget" '!full { if (total + $1 > budget) full = 1; else { total += $1; print $2 } }' \
            >"$to.list"
    (cd "$from" && tar -cf - --no-recursion -T "$to.list") | tar -xf - -C "$to"
}

if [ ! -f "$DATA/done.$MB" ]; then
    echo "Building $MB MB of files and their archives in $DATA" >&2
    rm -rf "$DATA"
    mkdir -p "$DATA/files"
    half=$((MB * 1000 * 1000 / 2))
    take_files /usr/include "$DATA/files/include" "$half"
    take_files /usr/bin "$DATA/files/bin" "$half"
    tar -C "$DATA/files" -czf "$DATA/corpus.tar.gz" include bin
    tar -C "$DATA/files" --zstd -cf "$DATA/corpus.tar.zst" include bin
    rm -rf "$DATA/files"
    touch "$DATA/done.$MB"
fi

# ---- Measuring -----------------------------------------------------------------------

# median COMMAND...: the median wall time of REPS runs, in seconds; the output folder
# is emptied (untimed) before each run.
median() {
    local times=() start end
    for ((r = 0; r < REPS; r++)); do
        rm -rf "$DATA/out" && mkdir -p "$DATA/out"
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || { echo FAIL; return; }
        end=$(date +%s.%N)
        times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# peak COMMAND...: the largest resident set in MB.
peak() {
    rm -rf "$DATA/out" && mkdir -p "$DATA/out"
    /usr/bin/time -f %M -o "$DATA/peak" "$@" >/dev/null 2>&1 || { echo FAIL; return; }
    awk '{ printf "%.1f", $1 / 1024 }' "$DATA/peak"
}

printf '%-22s %10s %10s %7s %12s\n' "operation" "bsdtar s" "quiba s" "ratio" "quiba peak"
for archive in corpus.tar.gz corpus.tar.zst; do
    path="$DATA/$archive"
    bsd=$(median bsdtar -tvf "$path")
    ours=$(median "$QUIBA" list "$path")
    mem=$(peak "$QUIBA" list "$path")
    printf '%-22s %10s %10s %7s %10s MB\n' "list $archive" "$bsd" "$ours" \
        "$(awk -v a="$ours" -v b="$bsd" 'BEGIN { printf "%.2f", a / b }')" "$mem"
    bsd=$(median bsdtar -xf "$path" -C "$DATA/out")
    ours=$(median "$QUIBA" extract -q -o always "$path" -d "$DATA/out")
    mem=$(peak "$QUIBA" extract -q -o always "$path" -d "$DATA/out")
    printf '%-22s %10s %10s %7s %10s MB\n' "extract $archive" "$bsd" "$ours" \
        "$(awk -v a="$ours" -v b="$bsd" 'BEGIN { printf "%.2f", a / b }')" "$mem"
done
rm -rf "$DATA/out"
echo "Archives: $(du -h "$DATA/corpus.tar.gz" | cut -f1) .tar.gz, $(du -h "$DATA/corpus.tar.zst" | cut -f1) .tar.zst" \
    "($MB MB of files); ratio = quiba / bsdtar (below 1.10 is the target)"
