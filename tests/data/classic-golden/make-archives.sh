#!/bin/bash
# Builds a mixed folder with fixed contents, times and modes, writes archives of it
# with the given quiba-cli (several levels, an update, a removal, numbered blocks)
# and prints the SHA-256 of every file written. Archives that fit the classic format
# must keep these bytes whatever the writer learns about Zip64: tests compare the
# output with archives.sha256. Only a deliberate change of what every new archive
# holds (another extra field, say) renews that file, with this script.
#   make-archives.sh QUIBA_CLI WORK_FOLDER
set -euo pipefail
cli=$1
work=$2
export TZ=UTC LC_ALL=C
umask 022
rm -rf "$work"
mkdir -p "$work/mixed/docs/deep" "$work/mixed/empty" "$work/mixed/media" "$work/out"
cd "$work"

# Text that compresses well, text that hardly repeats, bytes that do not compress.
for i in $(seq 1 400); do echo "line $i of a plain text file that repeats itself"; done >mixed/docs/repeat.txt
for i in $(seq 1 300); do echo "$((i * 7919 % 10007)) $((i * i % 997)) $((i * 31337 % 65521))"; done >mixed/docs/deep/numbers.csv
python3 -c 'import sys
x = 12345
out = bytearray()
for _ in range(150000):
    x = (x * 1103515245 + 12345) % 2147483648
    out.append((x >> 16) & 255)
sys.stdout.buffer.write(out)' >mixed/media/noise.bin
printf 'tiny' >mixed/tiny.txt
: >mixed/zero.dat
printf 'new file for the update\n' >extra.txt

# Modification and access times: archives keep both, and reading a file moves its
# access time, so every run starts from the same stamps.
stamp() { touch -h -d "$1" "${@:2}"; }
stamps() {
    stamp "2021-03-04 05:06:08" mixed/docs/repeat.txt
    stamp "2019-12-31 23:59:58" mixed/docs/deep/numbers.csv
    stamp "2020-07-15 12:00:00" mixed/media/noise.bin
    stamp "2018-01-01 00:00:00" mixed/tiny.txt mixed/zero.dat
    stamp "2022-02-02 02:02:02" extra.txt
    stamp "2017-06-01 10:20:30" mixed/docs/deep mixed/docs mixed/empty mixed/media mixed
}

run() { stamps; "$cli" "$@" >/dev/null; }
run add -q -r --paths out/level6.zip mixed
run add -q -r --paths -l 0 out/stored.zip mixed
run add -q -r --paths -l 1 out/level1.zip mixed
run add -q -r --paths -l 9 out/level9.zip mixed
cp out/level6.zip out/updated.zip
run add -q out/updated.zip extra.txt
run remove -q out/updated.zip mixed/docs/repeat.txt
run add -q -r --paths --split 64k out/blocks.zip mixed
cd out
sha256sum -- *
