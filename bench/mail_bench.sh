#!/bin/sh
# The mail reader at the speed of the disk: a generated mbox of SIZE_MB with base64
# attachments (gen_mbox.py) and a Maildir of COUNT small messages (gen_maildir.py), page
# cache warm. Medians of RUNS runs of: cat (the floor), the reader alone on 1 and 2 threads
# (build/mail_read_bench: pieces through ReadMailboxRange), zdx import (which writes the
# databases too), and Python's email package doing the same walk (bench/import_walk.py,
# once). Peak memory, and the CPU seconds (user + system) of the last run: on a machine
# shared with other work, the wall time of two threads says little without them. Not part
# of make test.
#   bench/mail_bench.sh [SIZE_MB [COUNT [RUNS]]]     (defaults 1024, 100000, 3)
# Needs build/zdx and build/mail_read_bench (cmake --build build --target zdx
# mail_read_bench), python3 and /usr/bin/time. The data goes to bench/data/ and is removed
# at the end unless KEEP=1.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
size=${1:-1024}
count=${2:-100000}
runs=${3:-3}
data="$here/data"
build="$here/../build"
mbox="$data/mail-$size.mbox"
maildir="$data/maildir-$count"
for b in zdx mail_read_bench; do
  [ -x "$build/$b" ] || { echo "build $b first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "install the Debian package time" >&2; exit 1; }
mkdir -p "$data"
df -h "$data" | tail -n 1
[ -f "$mbox" ] || python3 "$here/gen_mbox.py" "$mbox" "$size"
[ -d "$maildir" ] || python3 "$here/gen_maildir.py" "$maildir" "$count"
cat "$mbox" >/dev/null
find "$maildir" -type f -exec cat {} + >/dev/null

# median VALUES...: the middle one.
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# seconds COMMAND...: wall seconds of one run (its output dropped); its peak KB stays in
# $data/time.log.
seconds() {
  /usr/bin/time -f '%e %M %U %S' -o "$data/time.log" "$@" >/dev/null 2>&1
  awk '{print $1}' "$data/time.log"
}

# measure NAME BYTES MESSAGES COMMAND...: the median of RUNS runs, as MB/s and messages/s.
measure() {
  name=$1 bytes=$2 messages=$3
  shift 3
  times=""
  for _ in $(seq "$runs"); do
    rm -rf "$data/import-out"
    times="$times $(seconds "$@")"
  done
  s=$(median $times)
  peak=$(awk '{print $2}' "$data/time.log")
  cpu=$(awk '{print $3 + $4}' "$data/time.log")
  awk -v n="$name" -v s="$s" -v b="$bytes" -v m="$messages" -v p="$peak" -v c="$cpu" 'BEGIN {
    s = s > 0 ? s : 0.01
    printf "%-22s %7.2f s %8.1f MB/s %9.0f messages/s  peak %6.1f MB  cpu %6.2f s\n",
           n, s, b / 1048576 / s, m / s, p / 1024, c }'
}

bytes=$(stat -c %s "$mbox")
messages=$(grep -c '^From ' "$mbox")
echo "mbox: $(awk -v b="$bytes" 'BEGIN {printf "%.1f MB", b / 1048576}'), $messages messages"
measure "cat" "$bytes" "$messages" cat "$mbox"
measure "reader, 1 thread" "$bytes" "$messages" "$build/mail_read_bench" "$mbox" 1
measure "reader, 2 threads" "$bytes" "$messages" "$build/mail_read_bench" "$mbox" 2
measure "zdx import" "$bytes" "$messages" "$build/zdx" import "$mbox" "$data/import-out"
runs=1 measure "python email (once)" "$bytes" "$messages" python3 "$here/import_walk.py" "$mbox"
for t in 1 2; do "$build/mail_read_bench" "$mbox" "$t" | sed "s/^/  /"; done

mbytes=$(find "$maildir" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
echo "Maildir: $(awk -v b="$mbytes" 'BEGIN {printf "%.1f MB", b / 1048576}'), $count messages"
measure "cat" "$mbytes" "$count" sh -c "find '$maildir' -type f -exec cat {} + >/dev/null"
measure "reader, 1 thread" "$mbytes" "$count" "$build/mail_read_bench" "$maildir" 1
measure "reader, 2 threads" "$mbytes" "$count" "$build/mail_read_bench" "$maildir" 2
measure "zdx import" "$mbytes" "$count" "$build/zdx" import "$maildir" "$data/import-out"
rm -rf "$data/import-out" "$data/time.log"
[ "${KEEP:-0}" = 1 ] || rm -rf "$mbox" "$maildir"
