#!/usr/bin/env bash
# The merge benchmark on the cluster path: bench/gen_datafile's data file (10,000,000
# attachment records over 20,000 databases at full size, 40% repeats) loaded into two
# local ClickHouse shards with velkest-cluster and reported, against velkest -a over the
# same file. Measures load time, report (query) time and each shard's peak memory and
# disk, and velkest -a's time and peak memory; checks that the two reports are the same
# byte for byte. Not part of make test.
#
# Usage: bench/cluster_bench.sh            (BENCH_SCALE=0.1 for a tenth of the records)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build-bench
data=$here/data
work=$build/cluster-bench
scale=${BENCH_SCALE:-1}
scaled() { awk -v n="$1" -v s="$scale" 'BEGIN { printf "%d", n * s + 0.5 }'; }
say() { printf '== %s\n' "$*" >&2; }

SUDO=$([ "$(id -u)" = 0 ] || echo sudo)
missing=""
for p in cmake g++ time clickhouse-server clickhouse-client python3; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi

say "building velkest and the cluster helper in build-bench/"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target velkest velkest-cluster-tool >/dev/null
mkdir -p "$build/bench-tools" "$data"
g++ -O2 -std=c++20 -Wall -Wextra -Werror -o "$build/bench-tools/gen_datafile" \
  "$here/gen_datafile.cpp"

records=$(scaled 10000000)
databases=$(scaled 20000)
merge=$data/merge-$records.csv
if [ ! -s "$merge" ]; then
  say "generating $merge"
  "$build/bench-tools/gen_datafile" "$records" "$databases" 40 1 >"$merge.tmp" 2>"$merge.stats"
  mv "$merge.tmp" "$merge"
fi

# shellcheck source=tools/cluster/local_shards.sh
. "$root/tools/cluster/local_shards.sh"
trap stop_shards EXIT
rm -rf "$work"
mkdir -p "$work"
start_shards "$work/shards" 2
vc() { "$build/velkest-cluster" --host 127.0.0.1 --port "${SHARD_PORTS[0]}" "$@"; }
seconds() { python3 -c 'import time; print(time.monotonic())'; }
elapsed() { python3 -c "print('%.1f' % ($(seconds) - $1))"; }

say "velkest -a over $records records"
cd "$work"
/usr/bin/time -f '%e %M' -o velkest.time "$build/velkest" -a "$merge" >velkest.txt 2>/dev/null
read -r a_seconds a_kb <velkest.time

vc --cluster pair setup 2>/dev/null
say "velkest-cluster load"
t=$(seconds)
vc load "$merge" 2>load.err
load_seconds=$(elapsed "$t")
say "velkest-cluster report"
t=$(seconds)
vc report >cluster.txt 2>report.err
report_seconds=$(elapsed "$t")
same=$(cmp -s velkest.txt cluster.txt && echo "identical" || echo "DIFFERENT")

size=$(stat -c %s "$merge")
printf '\n| measure | value |\n|---|---|\n'
printf '| records | %s (%s MB data file, %s databases) |\n' "$records" $((size >> 20)) "$databases"
printf '| distinct attachments | %s |\n' "$(cut -d' ' -f1 "$merge.stats" 2>/dev/null || echo '?')"
printf '| velkest -a: time, peak memory | %s s, %s MB |\n' "$a_seconds" $((a_kb >> 10))
printf '| velkest-cluster load: time, rate | %s s, %s records/s |\n' "$load_seconds" \
  "$(python3 -c "print(int($records / max($load_seconds, 0.1)))")"
printf '| velkest-cluster report: time, against velkest -a | %s s, %s x |\n' "$report_seconds" \
  "$(python3 -c "print('%.1f' % ($report_seconds / max($a_seconds, 0.01)))")"
for i in 0 1; do
  pid=${SHARD_PIDS[$i]}
  hwm=$(awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$pid/status")
  rows=$(clickhouse-client --host 127.0.0.1 --port "${SHARD_PORTS[$i]}" \
    -q "SELECT count() FROM velkest.attachments_local")
  disk=$(clickhouse-client --host 127.0.0.1 --port "${SHARD_PORTS[$i]}" \
    -q "SELECT sum(bytes_on_disk) FROM system.parts WHERE database = 'velkest' AND active")
  printf '| shard %d: rows, disk, peak memory | %s, %s MB, %s MB |\n' $((i + 1)) "$rows" \
    $((disk >> 20)) "$hwm"
done
printf '| reports | %s |\n' "$same"
vc drop 2>/dev/null
[ "$same" = identical ]
