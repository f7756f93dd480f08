#!/usr/bin/env bash
# Whole-program benchmark: quiba-cli against the tools people would use instead
# (Info-ZIP zip/unzip, 7-Zip, bsdtar), on the same files, in one run. Each figure is
# the median of several runs (process start included, output discarded) and is shown
# with its ratio to Info-ZIP's figure on the same row; created archives also show
# their sizes. The coder micro-benchmarks are bench/coders.sh.
#
# The corpus (built once under $QUIBA_BENCH_DATA, default /tmp/quiba-bench-cli):
#   text/    regular files of /usr/include in path order, up to 100 MB
#   bin/     regular files of /usr/bin in path order, up to 100 MB
#   small/   50,000 files of 1,000 bytes in 50 folders, cut from the text above
# Both folders are present on any Debian machine after scripts/deps.sh (the Qt, ImageMagick
# and GoogleTest headers, the compilers); the exact selection is written to
# corpus.list beside the corpus. A file whose path differs from an earlier one only in
# letter case (linux/netfilter*/ipt_TTL.h beside ipt_ttl.h) is left out: zip names
# compare without case in quiba-cli, so the second could not be stored.
#
# Environment:
#   QUIBA_BENCH_QUICK=1    a small corpus (10 + 10 MB, 5,000 small files), one run each
#   QUIBA_BENCH_REPS=N     runs per figure (default 3; quick: 1)
#   QUIBA_BENCH_LONG=S     a figure whose first run takes more than S seconds (default 15)
#                          is that one run
# On an idle two-core machine the default run takes about ten minutes (7-Zip's level 9
# alone about four) plus the first build; the quick run about a minute.
#   QUIBA_BENCH_BUILD      build folder for quiba-cli (default /tmp/quiba-bench-build)
#   QUIBA_BENCH_DATA       corpus folder (and the archives, where /dev/shm is missing)
# 7-Zip runs with its defaults, which may use more than one thread.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUIBA_BENCH_BUILD:-/tmp/quiba-bench-build}
QUICK=${QUIBA_BENCH_QUICK:-0}
if [ "$QUICK" = 1 ]; then
    DATA=${QUIBA_BENCH_DATA:-/tmp/quiba-bench-cli-quick}
    REPS=${QUIBA_BENCH_REPS:-1}
    PART_BYTES=$((10 * 1000 * 1000))
    SMALL_FOLDERS=5
else
    DATA=${QUIBA_BENCH_DATA:-/tmp/quiba-bench-cli}
    REPS=${QUIBA_BENCH_REPS:-3}
    PART_BYTES=$((100 * 1000 * 1000))
    SMALL_FOLDERS=50
fi
LONG=${QUIBA_BENCH_LONG:-15}
SMALL_PER_FOLDER=1000
SMALL_SIZE=1000

echo "Building quiba-cli (Release) in $BUILD" >&2
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBA_ENGINE_ONLY=ON >/dev/null
cmake --build "$BUILD" --target quiba-cli -j"$(nproc)" >/dev/null
QUIBA="$BUILD/cli/quiba-cli"

have() { command -v "$1" >/dev/null 2>&1; }

# ---- Corpus ------------------------------------------------------------------------------

# Copies the regular files of $1, in path order, into $2 until $3 bytes are taken.
take_files() {
    local from=$1 to=$2 budget=$3
    mkdir -p "$to"
    (cd "$from" && find . -type f -printf '%s\t%P\n' | LC_ALL=C sort -t $'\t' -k2) |
        awk -F '\t' -v budget="$budget" '
            seen[tolower($2)]++ { next }
            !full { if (total + $1 > budget) full = 1; else { total += $1; print $2 } }' >"$to.list"
    (cd "$from" && tar -cf - --no-recursion -T "$to.list") | tar -xf - -C "$to"
}

CORPUS="$DATA/corpus"
if [ ! -f "$DATA/corpus.done" ]; then
    echo "Building the corpus in $CORPUS" >&2
    rm -rf "$DATA"
    mkdir -p "$CORPUS"
    take_files /usr/include "$CORPUS/text" "$PART_BYTES"
    take_files /usr/bin "$CORPUS/bin" "$PART_BYTES"
    mkdir -p "$DATA/small"
    (cd "$CORPUS/text" && tr '\n' '\0' <"$CORPUS/text.list" | xargs -0 cat) >"$DATA/small.src"
    for ((f = 0; f < SMALL_FOLDERS; f++)); do
        dir=$(printf '%s/small/d%02d' "$DATA" "$f")
        mkdir -p "$dir"
        dd if="$DATA/small.src" bs="$SMALL_SIZE" skip=$((f * SMALL_PER_FOLDER)) count="$SMALL_PER_FOLDER" \
            status=none | (cd "$dir" && split -a 4 -d -b "$SMALL_SIZE" - f)
    done
    rm -f "$DATA/small.src"
    { sed 's|^|/usr/include/|' "$CORPUS/text.list"; sed 's|^|/usr/bin/|' "$CORPUS/bin.list"; } >"$DATA/corpus.list"
    rm -f "$CORPUS/text.list" "$CORPUS/bin.list"
    touch "$DATA/corpus.done"
fi
# The archives go to memory where they can (/dev/shm), as extraction's output does
# below: the disk's writeback of one run must not fall into the next one's time.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    WORK=/dev/shm/quiba-bench-work
else
    WORK="$DATA/work"
fi
rm -rf "$WORK"
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT
cd "$DATA"

# ---- Timing ------------------------------------------------------------------------------

declare -A TIME SIZE
TOOLS=(infozip quiba 7zip bsdtar)
declare -A TOOL_NAME=([infozip]="Info-ZIP" [quiba]="quiba-cli" [7zip]="7-Zip" [bsdtar]="bsdtar")
declare -A TOOL_BIN=([infozip]=zip [quiba]="$QUIBA" [7zip]=7z [bsdtar]=bsdtar)

now() { date +%s.%N; }

# measure OP TOOL PREPARE COMMAND: runs PREPARE (untimed) then COMMAND, REPS times,
# and keeps the median; a failing command marks the figure FAIL. A run longer than
# LONG seconds is not repeated (its figure is that one run), to keep the whole
# benchmark within minutes.
measure() {
    local op=$1 tool=$2 prepare=$3 command=$4 times=() start end
    for ((r = 0; r < REPS; r++)); do
        if [ "$r" -gt 0 ] && awk -v t="${times[0]}" -v l="$LONG" 'BEGIN { exit !(t > l) }'; then
            break
        fi
        eval "$prepare"
        start=$(now)
        if ! eval "$command" >/dev/null 2>"$WORK/last.err"; then
            echo "FAILED: $command" >&2
            cat "$WORK/last.err" >&2
            TIME[$op,$tool]=FAIL
            return
        fi
        end=$(now)
        times+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')")
    done
    TIME[$op,$tool]=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    printf '  %-12s %-10s %8ss\n' "$op" "${TOOL_NAME[$tool]}" "${TIME[$op,$tool]}" >&2
}

create_command() {  # tool level source archive
    local tool=$1 level=$2 source=$3 archive=$4
    case $tool in
    infozip) echo "zip -q -r -$level $archive $source" ;;
    quiba) echo "$QUIBA add -q -l $level -r --paths $archive $source" ;;
    7zip) echo "7z a -tzip -mx=$level $archive $source" ;;
    bsdtar) echo "bsdtar --format zip --options zip:compression-level=$level -cf $archive $source" ;;
    esac
}

for level in 1 6 9; do
    echo "create -$level" >&2
    for tool in "${TOOLS[@]}"; do
        have "${TOOL_BIN[$tool]}" || continue
        archive="$WORK/$tool-$level.zip"
        measure "create -$level" "$tool" "rm -f $archive" "(cd corpus && $(create_command "$tool" "$level" . "$archive"))"
        [ -f "$archive" ] && SIZE[create -$level,$tool]=$(stat -c %s "$archive")
    done
done

# Workers: the same corpus at level 6 on one thread and on two; the archives must be
# the same byte for byte. (The corpus was read by the runs above, so reading it again
# moves no access time, which the archives record.)
echo "create -6 on one and two threads" >&2
for jobs in 1 2; do
    measure "create -6 -j$jobs" quiba "rm -f $WORK/quiba-6-j$jobs.zip" \
        "(cd corpus && $QUIBA add -q --threads $jobs -l 6 -r --paths $WORK/quiba-6-j$jobs.zip .)"
done
cmp "$WORK/quiba-6-j1.zip" "$WORK/quiba-6-j2.zip" || { echo "--threads 1 and --threads 2 archives differ" >&2; exit 1; }

# Every archive quiba-cli made must pass the peers' test.
for level in 1 6 9; do
    if [ -f "$WORK/quiba-$level.zip" ] && have unzip; then
        unzip -tq "$WORK/quiba-$level.zip" >/dev/null || { echo "unzip -t rejects quiba-$level.zip" >&2; exit 1; }
    fi
done

# Testing, extracting and listing read the same archives: Info-ZIP's at level 6.
BIG="$WORK/infozip-6.zip"
echo "small files" >&2
SMALL="$WORK/small.zip"
(cd "$DATA" && zip -q -r -6 "$SMALL" small)

echo "test" >&2
have unzip && measure test infozip ":" "unzip -tq $BIG"
measure test quiba ":" "$QUIBA test -q $BIG"
have 7z && measure test 7zip ":" "7z t $BIG"

# Extraction writes to memory where it can (/dev/shm), so that the figures are those
# of the programs rather than of the disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    OUT=/dev/shm/quiba-bench-out
else
    OUT="$WORK/out"
fi
for pair in "extract:$BIG" "extract small:$SMALL"; do
    op=${pair%%:*}
    archive=${pair#*:}
    echo "$op" >&2
    have unzip && measure "$op" infozip "rm -rf $OUT" "unzip -q $archive -d $OUT"
    measure "$op" quiba "rm -rf $OUT" "$QUIBA extract -q $archive -d $OUT"
    # quiba-cli's extraction must equal the originals.
    if [ "$op" = extract ]; then
        diff -r corpus "$OUT" >/dev/null || { echo "extracted files differ from the corpus" >&2; exit 1; }
    else
        diff -r small "$OUT/small" >/dev/null || { echo "extracted small files differ" >&2; exit 1; }
    fi
    have 7z && measure "$op" 7zip "rm -rf $OUT" "7z x -o$OUT $archive"
    have bsdtar && measure "$op" bsdtar "rm -rf $OUT; mkdir -p $OUT" "bsdtar -xf $archive -C $OUT"
done
rm -rf "$OUT"

# Peak memory (resident, /usr/bin/time's maximum) of adding and extracting the corpus.
declare -A PEAK
peak() {  # label command
    local label=$1 command=$2
    if [ -x /usr/bin/time ]; then
        # time's own report goes to a file: the command's messages are not wanted.
        /usr/bin/time -o "$WORK/peak.txt" -f '%M' bash -c "$command" >/dev/null 2>&1 || true
        PEAK[$label]=$(tail -1 "$WORK/peak.txt")
    fi
}
echo "peak memory" >&2
peak "add -6" "rm -f $WORK/peak.zip; cd corpus && $QUIBA add -q -l 6 -r --paths $WORK/peak.zip ."
peak "extract" "rm -rf $OUT; $QUIBA extract -q $BIG -d $OUT"
rm -rf "$OUT" "$WORK/peak.zip"

echo "list small" >&2
have unzip && measure "list small" infozip ":" "unzip -l $SMALL"
measure "list small" quiba ":" "$QUIBA list $SMALL"
have 7z && measure "list small" 7zip ":" "7z l $SMALL"
have bsdtar && measure "list small" bsdtar ":" "bsdtar -tvf $SMALL"

# ---- Many entries and a document tree ------------------------------------------------------
#
# Where a run spends its time per entry rather than per byte: 20,000 entries of about
# 200 bytes and 65,535 empty ones (both made by Python's zipfile), and an Info-ZIP -6
# archive of a tree like a system's: /usr/share/doc (mostly small and already gzipped
# files), headers and shared libraries, about 70 MB. quiba-cli runs with its default
# thread count and with --jobs 1: the default must never be the slower one.
MANY="$WORK/many.zip"
EMPTY="$WORK/empty.zip"
python3 - "$MANY" "$EMPTY" <<'PY'
import sys, zipfile
text = open("/usr/include/stdio.h", "rb").read() * 4
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(20000):
        start = (i * 97) % (len(text) - 400)
        z.writestr("d%02d/f%05d.txt" % (i % 50, i), text[start:start + 150 + i % 100])
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_STORED) as z:
    for i in range(65535):
        z.writestr("e%05d" % i, b"")
PY
DOCTREE="$DATA/doctree"
if [ ! -f "$DATA/doctree.done" ]; then
    echo "Building the document tree in $DOCTREE" >&2
    rm -rf "$DOCTREE"
    take_files /usr/share/doc "$DOCTREE/doc" $((40 * 1000 * 1000))
    take_files /usr/include "$DOCTREE/include" $((10 * 1000 * 1000))
    mkdir -p "$DOCTREE/lib"
    find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -printf '%s\t%p\n' | LC_ALL=C sort -t $'\t' -k2 |
        awk -F '\t' '{ if (total + $1 > 20000000) exit; total += $1; print $2 }' |
        while read -r lib; do cp "$lib" "$DOCTREE/lib/"; done
    rm -f "$DOCTREE"/*.list
    touch "$DATA/doctree.done"
fi
DOCZIP="$WORK/doctree.zip"
(cd "$DOCTREE" && zip -q -r -6 "$DOCZIP" .)

echo "many entries and the document tree" >&2
for pair in "test many:$MANY" "test empty:$EMPTY" "test doc:$DOCZIP"; do
    op=${pair%%:*}
    archive=${pair#*:}
    have unzip && measure "$op" infozip ":" "unzip -tq $archive"
    measure "$op" quiba ":" "$QUIBA test -q $archive"
    measure "$op -j1" quiba ":" "$QUIBA test -q -j 1 $archive"
    have 7z && measure "$op" 7zip ":" "7z t $archive"
done
for pair in "extract many:$MANY" "extract doc:$DOCZIP"; do
    op=${pair%%:*}
    archive=${pair#*:}
    have unzip && measure "$op" infozip "rm -rf $OUT" "unzip -q $archive -d $OUT"
    measure "$op" quiba "rm -rf $OUT" "$QUIBA extract -q $archive -d $OUT"
    if [ "$op" = "extract doc" ]; then
        diff -r "$DOCTREE" "$OUT" >/dev/null || { echo "extracted document tree differs" >&2; exit 1; }
    fi
    measure "$op -j1" quiba "rm -rf $OUT" "$QUIBA extract -q --jobs 1 $archive -d $OUT"
    have 7z && measure "$op" 7zip "rm -rf $OUT" "7z x -o$OUT $archive"
    have bsdtar && measure "$op" bsdtar "rm -rf $OUT; mkdir -p $OUT" "bsdtar -xf $archive -C $OUT"
done
rm -rf "$OUT"
for tool in infozip quiba 7zip; do
    have "${TOOL_BIN[$tool]}" || continue
    measure "add doc" "$tool" "rm -f $WORK/doc-$tool.zip" "(cd $DOCTREE && $(create_command "$tool" 6 . "$WORK/doc-$tool.zip"))"
done
measure "add doc -j1" quiba "rm -f $WORK/doc-j1.zip" "(cd $DOCTREE && $QUIBA add -q -j 1 -l 6 -r --paths $WORK/doc-j1.zip .)"
cmp "$WORK/doc-quiba.zip" "$WORK/doc-j1.zip" || { echo "document tree: -j 1 and default archives differ" >&2; exit 1; }
peak "extract doc" "rm -rf $OUT; $QUIBA extract -q $DOCZIP -d $OUT"
peak "add doc" "rm -f $WORK/peak.zip; cd $DOCTREE && $QUIBA add -q -l 6 -r --paths $WORK/peak.zip ."
rm -rf "$OUT" "$WORK/peak.zip"

# ---- Table -------------------------------------------------------------------------------

corpus_bytes=$(du -sb corpus | cut -f1)
corpus_files=$(find corpus -type f | wc -l)
small_files=$(find small -type f | wc -l)
echo
echo "quiba-cli against peers: $corpus_files files, $((corpus_bytes / 1000000)) MB (text and programs);"
echo "small: $small_files files of $SMALL_SIZE bytes. Median of $REPS run(s) (one run when it took over ${LONG}s);"
echo "ratio = time / Info-ZIP's time"
echo "(below 1: faster than Info-ZIP). Test, extract and list read Info-ZIP's archives."
echo

cell() {  # seconds, Info-ZIP's seconds
    local v=$1 ref=$2
    if [ -z "$v" ]; then
        printf '%-20s' "-"
    elif [ "$v" = FAIL ] || [ -z "$ref" ] || [ "$ref" = FAIL ]; then
        printf '%-20s' "$v"
    else
        printf '%-20s' "$(awk -v v="$v" -v r="$ref" 'BEGIN { printf "%.2fs (%.2fx)", v, (r > 0 ? v / r : 0) }')"
    fi
}

printf '%-14s' "operation"
for tool in "${TOOLS[@]}"; do printf '%-20s' "${TOOL_NAME[$tool]}"; done
echo
for op in "create -1" "create -6" "create -9" "test" "extract" "extract small" "list small"; do
    ref=${TIME[$op,infozip]:-}
    printf '%-14s' "$op"
    for tool in "${TOOLS[@]}"; do
        v=${TIME[$op,$tool]:-}
        cell "$v" "$ref"
    done
    echo
    if [[ $op == create* ]]; then
        sref=${SIZE[$op,infozip]:-}
        printf '%-14s' "  size (MB)"
        for tool in "${TOOLS[@]}"; do
            s=${SIZE[$op,$tool]:-}
            if [ -n "$s" ] && [ -n "$sref" ]; then
                printf '%-20s' "$(awk -v s="$s" -v r="$sref" 'BEGIN { printf "%.2f (%.3fx)", s / 1e6, s / r }')"
            else
                printf '%-20s' "-"
            fi
        done
        echo
    fi
done

# ---- Workers -------------------------------------------------------------------------------

ratio() {  # a b: a / b, or - when either is missing
    awk -v a="${1:-}" -v b="${2:-}" 'BEGIN { if (a == "" || b == "" || a == "FAIL" || b == "FAIL" || b == 0) print "-"; else printf "%.2fx", a / b }'
}
echo
echo "quiba-cli on every core ($(nproc) here; load $(cut -d' ' -f1-3 /proc/loadavg)):"
echo "  create -6, two threads / one thread:  $(ratio "${TIME[create -6 -j2,quiba]:-}" "${TIME[create -6 -j1,quiba]:-}") (archives identical)"
echo "  create -6 / zip -r -6:                $(ratio "${TIME[create -6,quiba]:-}" "${TIME[create -6,infozip]:-}")"
echo "  test / unzip -t:                      $(ratio "${TIME[test,quiba]:-}" "${TIME[test,infozip]:-}")"
echo "  extract / unzip (to $OUT):   $(ratio "${TIME[extract,quiba]:-}" "${TIME[extract,infozip]:-}")"
echo "  peak memory: add -6 ${PEAK[add -6]:--} KB, extract ${PEAK[extract]:--} KB"

# Per-entry work: each row at the default thread count, at --jobs 1, and the peers.
echo
doc_files=$(find "$DOCTREE" -type f | wc -l)
echo "Many entries (20,000 of about 200 bytes; 65,535 empty) and the document tree"
echo "($doc_files files, $(($(du -sb "$DOCTREE" | cut -f1) / 1000000)) MB). Ratios to Info-ZIP's time; 'default / -j1' above 1.00 means the"
echo "default thread count lost to one thread."
printf '%-14s%-20s%-20s%-14s%-20s%-20s\n' operation "quiba-cli" "quiba-cli -j1" "default/-j1" "7-Zip" "bsdtar"
for op in "test many" "extract many" "test empty" "test doc" "extract doc" "add doc"; do
    ref=${TIME[$op,infozip]:-}
    printf '%-14s' "$op"
    cell "${TIME[$op,quiba]:-}" "$ref"
    cell "${TIME[$op -j1,quiba]:-}" "$ref"
    printf '%-14s' "$(ratio "${TIME[$op,quiba]:-}" "${TIME[$op -j1,quiba]:-}")"
    cell "${TIME[$op,7zip]:-}" "$ref"
    cell "${TIME[$op,bsdtar]:-}" "$ref"
    echo "  (Info-ZIP ${ref:--}s)"
done
echo "  peak memory: extract doc ${PEAK[extract doc]:--} KB, add doc ${PEAK[add doc]:--} KB"
