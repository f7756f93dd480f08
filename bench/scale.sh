#!/usr/bin/env bash
# Scale benchmark: quiba-cli on archives of many entries against Info-ZIP, measured in
# the same run, so that costs growing faster than the number of entries show. Each
# figure is the median of several runs (process start included, output discarded)
# with its ratio to Info-ZIP's figure on the same row and the ratio it should stay
# under; test and list of 65,535 empty entries should also stay under one second.
# Everything happens on /dev/shm (memory), so the figures are the programs' own cost.
# Then, when the window program is built, the window opens, selects every row of and
# tests the archive of 65,535 empty entries, and reports the longest time it did not
# answer (it should stay under one second).
#
#   test empty      test of 65,535 empty entries        quiba-cli test   / unzip -t
#   list empty      list of the same                    quiba-cli list   / unzip -l
#   test small      test of 20,000 small entries        quiba-cli test   / unzip -t
#   extract small   extract of the 20,000 entries       quiba-cli extract / unzip
#   remove one      remove one of 50,000 entries        quiba-cli remove / zip -d
#   add 5,000       add 5,000 files to 50,000 entries   quiba-cli add    / zip
#
# Environment:
#   QUIBA_BENCH_REPS=N     runs per figure (default 3)
#   QUIBA_BENCH_BUILD      build folder for quiba-cli (default /tmp/quiba-bench-build)
#   QUIBA_BENCH_CLI        a quiba-cli already built, measured instead of building one
#   QUIBA_BENCH_APP_BUILD  build folder of the window program (default: none, the
#                          window is not measured); quiba_window_bench is built there
#   QUIBA_BENCH_SCALE      work folder (default /dev/shm/quiba-bench-scale)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUIBA_BENCH_BUILD:-/tmp/quiba-bench-build}
APP_BUILD=${QUIBA_BENCH_APP_BUILD:-}
DATA=${QUIBA_BENCH_SCALE:-/dev/shm/quiba-bench-scale}
REPS=${QUIBA_BENCH_REPS:-3}

for tool in zip unzip python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/deps.sh installs it)" >&2; exit 1; }
done

QUIBA=${QUIBA_BENCH_CLI:-}
if [ -z "$QUIBA" ]; then
    echo "Building quiba-cli (Release) in $BUILD" >&2
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBA_ENGINE_ONLY=ON >/dev/null
    cmake --build "$BUILD" --target quiba-cli -j"$(nproc)" >/dev/null
    QUIBA="$BUILD/cli/quiba-cli"
fi

# ---- Archives ----------------------------------------------------------------------------

rm -rf "$DATA"
mkdir -p "$DATA"
cd "$DATA"
echo "Making the archives in $DATA" >&2
python3 - <<'EOF'
import os, zipfile
# 65,535 empty entries: the most a plain directory can count.
with zipfile.ZipFile('empty.zip', 'w', zipfile.ZIP_STORED) as z:
    for i in range(65535):
        z.writestr('e/%05d.txt' % i, b'')
# 20,000 small text entries in 20 folders, deflated.
with zipfile.ZipFile('small.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(20000):
        z.writestr('d%02d/f%05d.txt' % (i // 1000, i), ('line %d of file %d\n' % (i % 7, i) * 20).encode())
# 50,000 small entries, and 5,000 files to add to them.
with zipfile.ZipFile('large.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for i in range(50000):
        z.writestr('old%02d/f%05d.txt' % (i // 1000, i), ('old file %d\n' % i * 10).encode())
for i in range(5000):
    folder = 'new/n%d' % (i // 500)
    os.makedirs(folder, exist_ok=True)
    with open('%s/f%04d.txt' % (folder, i), 'w') as f:
        f.write('new file %d\n' % i * 10)
EOF

# ---- Timing ------------------------------------------------------------------------------

declare -A TIME
now() { date +%s.%N; }
LoadAverage() { cut -d' ' -f1-3 /proc/loadavg; }
LOAD_BEFORE=$(LoadAverage)

# measure KEY PREPARE COMMAND: runs PREPARE (untimed) then COMMAND, REPS times, and
# keeps the median; a failing command marks the figure FAIL.
measure() {
    local key=$1 prepare=$2 command=$3 times=() start end
    for ((r = 0; r < REPS; r++)); do
        eval "$prepare" >/dev/null 2>&1
        start=$(now)
        if ! eval "$command" >/dev/null 2>&1; then
            TIME[$key]=FAIL
            echo "  $key: FAIL ($command)" >&2
            return
        fi
        end=$(now)
        times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
    done
    TIME[$key]=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    printf '  %-22s %8ss\n' "$key" "${TIME[$key]}" >&2
}

echo "test and list" >&2
measure "test empty,quiba" ":" "$QUIBA test -q empty.zip"
measure "test empty,peer" ":" "unzip -tq empty.zip"
measure "list empty,quiba" ":" "$QUIBA list empty.zip"
measure "list empty,peer" ":" "unzip -l empty.zip"
measure "test small,quiba" ":" "$QUIBA test -q small.zip"
measure "test small,peer" ":" "unzip -tq small.zip"

echo "extract" >&2
measure "extract small,quiba" "rm -rf out" "$QUIBA extract -q small.zip -d out"
mv out out-quiba
measure "extract small,peer" "rm -rf out" "unzip -q small.zip -d out"
# quiba-cli's files must equal unzip's.
diff -r out-quiba out >/dev/null || { echo "quiba-cli extracted other files than unzip" >&2; exit 1; }
rm -rf out out-quiba

echo "remove and add" >&2
measure "remove one,quiba" "cp large.zip work.zip" "$QUIBA remove -q work.zip old25/f25000.txt"
measure "remove one,peer" "cp large.zip work.zip" "zip -q -d work.zip old25/f25000.txt"
measure "add 5,000,quiba" "cp large.zip work.zip" "$QUIBA add -q -r --paths work.zip new"
measure "add 5,000,peer" "cp large.zip work.zip" "zip -q -r work.zip new"
# What quiba-cli wrote must pass the peer's test and hold every entry.
cp large.zip work.zip
"$QUIBA" add -q -r --paths work.zip new
unzip -tq work.zip >/dev/null || { echo "unzip -t rejects the archive quiba-cli added to" >&2; exit 1; }
[ "$(unzip -Z1 work.zip | grep -c '^new/.*\.txt$')" = 5000 ] || { echo "added files missing" >&2; exit 1; }
rm -f work.zip

# ---- Table -------------------------------------------------------------------------------

echo
echo "quiba-cli against Info-ZIP on many entries, on /dev/shm; median of $REPS run(s)."
echo "ratio = quiba-cli's time / Info-ZIP's time"
# The machine's load while the figures were taken: ratios from a busy machine are less
# steady, so the load goes with them.
echo "load average (1, 5, 15 min) before the runs: $LOAD_BEFORE; after: $(LoadAverage)"
echo
printf '%-15s %-10s %-10s %-8s %s\n' "operation" "quiba-cli" "Info-ZIP" "ratio" "target"
for row in "test empty:1s" "list empty:1s" "test small:3" "extract small:1.5" "remove one:2" "add 5,000:1.5"; do
    op=${row%%:*}
    target=${row#*:}
    q=${TIME[$op,quiba]}
    p=${TIME[$op,peer]}
    if [ "$q" = FAIL ] || [ "$p" = FAIL ]; then
        printf '%-15s %-10s %-10s %-8s %s\n' "$op" "$q" "$p" "-" "-"
        continue
    fi
    ratio=$(awk -v q="$q" -v p="$p" 'BEGIN { printf "%.2f", (p > 0 ? q / p : 0) }')
    if [[ $target == *s ]]; then
        verdict=$(awk -v q="$q" -v t="${target%s}" 'BEGIN { print (q < t ? "under " t " s: yes" : "under " t " s: NO") }')
    else
        verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t ? "within " t "x: yes" : "within " t "x: NO") }')
    fi
    printf '%-15s %-10s %-10s %-8s %s\n' "$op" "${q}s" "${p}s" "${ratio}x" "$verdict"
done

# ---- The window --------------------------------------------------------------------------

if [ -n "$APP_BUILD" ]; then
    echo >&2
    echo "Building quiba_window_bench in $APP_BUILD" >&2
    cmake --build "$APP_BUILD" --target quiba_window_bench -j"$(nproc)" >/dev/null
    echo
    echo "The window on 65,535 empty entries (longest pause: the longest time it did not answer;"
    echo "it should stay under one second):"
    QT_QPA_PLATFORM=offscreen "$APP_BUILD/bench/quiba_window_bench" "$DATA/empty.zip"
fi
rm -rf "$DATA"
