#!/bin/sh
# Throughput of zdx import on a generated mbox, against Python's email package doing the
# same walk (bench/import_walk.py) and against cat (the read floor); peak memory of each
# from /usr/bin/time -v. Not part of make test.
#   bench/import_bench.sh [SIZE_MB]    (default 1024; the mbox is kept in bench/data/)
# Needs a built build/zdx (make build), python3 and /usr/bin/time (Debian package time).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
size=${1:-1024}
data="$here/data"
zdx="$here/../build/zdx"
mbox="$data/mail-$size.mbox"
mkdir -p "$data"
[ -x /usr/bin/time ] || { echo "install the Debian package time" >&2; exit 1; }
[ -x "$zdx" ] || { echo "build first (make build)" >&2; exit 1; }
[ -f "$mbox" ] || python3 "$here/gen_mbox.py" "$mbox" "$size"
bytes=$(stat -c %s "$mbox")
cat "$mbox" >/dev/null  # warm cache: every run reads from memory

# run NAME COMMAND...: prints seconds, MB/s and peak resident size.
run() {
  name=$1
  shift
  log="$data/time-$name.log"
  /usr/bin/time -v "$@" >/dev/null 2>"$log"
  secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$log")
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  awk -v n="$name" -v s="$secs" -v b="$bytes" -v p="$peak" 'BEGIN {
    printf "%-12s %8.2f s %9.1f MB/s   peak %7.1f MB\n", n, s, b / 1048576 / (s > 0 ? s : 0.01), p / 1024 }'
}

echo "mbox: $mbox, $(awk -v b="$bytes" 'BEGIN {printf "%.1f MB", b / 1048576}')"
run cat cat "$mbox"
rm -rf "$data/import-out"
run "zdx import" "$zdx" import "$mbox" "$data/import-out"
run python python3 "$here/import_walk.py" "$mbox"
"$zdx" list "$data/import-out/$(basename "$mbox").zdx" | tail -n 1
python3 "$here/import_walk.py" "$mbox"
