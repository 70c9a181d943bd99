#!/usr/bin/env bash
# The cluster path end to end: two ClickHouse shards on free loopback ports (their own
# configuration and data under the build folder, nothing on the default ports, no
# system service), data files from generated servers and from attachments with hostile
# names, hand-written data files with malformed records, loaded with velkest-cluster and
# reported; every report must equal velkest -a's over the same files, byte for byte.
# The servers are stopped by their process ids whatever happens.
#
# Usage: cluster_test.sh BUILD_DIR
set -euo pipefail

BUILD=$(cd "$1" && pwd)
VELKEST=$BUILD/velkest
ZDX=$BUILD/zdx
CLUSTER=$BUILD/velkest-cluster
WORK=$BUILD/cluster-test
# shellcheck source=tools/cluster/local_shards.sh
. "$(dirname "$0")/../../tools/cluster/local_shards.sh"
trap stop_shards EXIT
trap 'exit 130' INT TERM
rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"

FAILS=0
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }

start_shards "$WORK/shards" 2
vc() { "$CLUSTER" --host 127.0.0.1 --port "${SHARD_PORTS[0]}" "$@"; }

# --- the data files ---------------------------------------------------------------------
# Two generated servers, the second with a replica of the first's names.zdx: duplicates
# across servers.
"$ZDX" gen server1 --databases 4 --attachments 60 --duplicates 30 --seed 7 >/dev/null
"$ZDX" gen server2 --databases 3 --attachments 40 --duplicates 30 --seed 8 >/dev/null
cp server1/names.zdx server2/names.zdx
# Attachments whose names hold blanks at either end, quotes, backslashes, tabs, a
# newline, bytes that are not UTF-8 and asterisks (the data file mends those to '_').
mkdir hostile
names=(' lead and trail ' '"quoted at the start.pdf' "it's.txt" 'back\slash\\.doc' \
  $'tab\there.txt' $'line\nbreak.txt' $'latin1 \xe9t\xe9.txt' 'star*name*.bin' \
  '\t literal.txt' '*')
for n in "${names[@]}"; do printf 'content of %s' "$n" > "hostile/$n"; done
cp "hostile/star*name*.bin" "hostile/star_name_.bin"  # meets the mended name
mkdir server3
(cd hostile && "$ZDX" create ../server3/odd.zdx >/dev/null &&
  "$ZDX" attach ../server3/odd.zdx "${names[@]}" >/dev/null &&
  "$ZDX" attach ../server3/odd.zdx "${names[@]}" star_name_.bin --compression none >/dev/null)
for s in server1 server2 server3; do
  (cd $s && ZDX_DATA_DIR=. ZDX_LOG=- "$VELKEST" -c -o report.txt >/dev/null 2>&1)
  mv $s/VELKEST_*.csv $s.csv
done
grep -q 'star_name_' server3.csv || fail "the mended name is not in the data file"
# Hand-written records: a malformed attachment, a damaged database record, attachments
# before any database, a line longer than a record, a NUL byte, numbers past 32 bits,
# an unknown record type, partial and complete headers, and footer error counts.
long=$(printf 'x%.0s' $(seq 450))
printf '%s\n' \
  'HEADR*partial*0' \
  'ATTMT*12*orphan.txt*2*10*5000*0' \
  'DBASE*hand/one.zdx*900*1' \
  'ATTMT*12*a.txt*2*10*5000*2' \
  'ATTMT*12*a.txt*2*10*5000*2' \
  'ATTMT*12*broken' \
  "ATTMT*300*${long}*100*200*70000*1" \
  'ATTMT*-1*neg.txt*7*-2*-1024*3' \
  'ATTMT*99999999999*big.txt*5*3000000000*4294971392*1' \
  'DBASE*damaged' \
  'ATTMT*12*a.txt*2*10*5000*2' \
  'WHAT*1*2' \
  'DBASE*hand/skipped.zdx*4000*0' \
  'ATTMT*5*s.txt*1*4*2048*0' \
  'DBASE*hand/help.zdx*409069*2' \
  'ATTMT*5*h.txt*1*4*2048*0' \
  'HEADR*hand*0*30*0' \
  'HEADR*later*0*70*0' \
  'FOOTR*3' > hand.csv
printf 'DBASE*nul/db.zdx*10*1\nATTMT*1*n\0ul.txt*1*1*4096*0\nFOOTR\n' > nul.csv
printf 'server1.csv\nserver2.csv\nmissing.csv\nserver3.csv\nhand.csv\nnul.csv\n' > all.ind

compare() {  # compare NAME EXPECTED ACTUAL
  if ! cmp -s "$2" "$3"; then
    fail "$1: the cluster's report differs from velkest -a's"
    diff "$2" "$3" | head -20 >&2 || true
  fi
}

# The same, but for the line naming the input: loads over several commands name each.
compare_but_input() {
  grep -v '^Analyzing input file name' "$2" > "$2.rest" || true
  grep -v '^Analyzing input file name' "$3" > "$3.rest" || true
  compare "$1" "$2.rest" "$3.rest"
}

# --- name identity ----------------------------------------------------------------------
vc --cluster pair setup 2>/dev/null
vc --cluster pair setup 2>/dev/null  # again: nothing changes
vc load all.ind 2>load.err || fail "load: $(cat load.err)"
grep -q 'Unable to open file missing.csv' load.err || fail "load did not name the missing file"
for flags in "" "-Z" "-p" "-p 20 -Z"; do
  # shellcheck disable=SC2086
  ZDX_LOG=- "$VELKEST" -a all.ind $flags > expected.txt 2>/dev/null || true
  # shellcheck disable=SC2086
  vc report $flags > actual.txt 2>report.err || fail "report $flags: $(cat report.err)"
  compare "report $flags" expected.txt actual.txt
done
grep -q 'Total Duplicate Attachments found' actual.txt || fail "no summary in the report"
export VELKEST_BUCKETS=1,2,3,5,8,13,21,34,55,89
ZDX_LOG=- "$VELKEST" -a all.ind > expected.txt 2>/dev/null || true
vc report > actual.txt 2>/dev/null || fail "report with VELKEST_BUCKETS"
compare "VELKEST_BUCKETS" expected.txt actual.txt
unset VELKEST_BUCKETS

# --- content identity -------------------------------------------------------------------
# Digests make copies under other names (and of other stored sizes) the same attachment;
# a record without a digest, or with a malformed one, keeps the name identity. Expected:
# velkest -a matching by content over the same files.
hex() { printf '%064x' "$1"; }
{
  echo 'DBASE*c/one.zdx*800*1'
  echo "ATTMT*10*first.pdf*9*1*70000*2*$(hex 1)"
  echo "ATTMT*11*second.pdf*10*1*71000*2*$(hex 1)"
  echo "ATTMT*11*second.pdf*10*1*70000*2"
  echo "ATTMT*12*bad digest.pdf*14*1*3000*0*XYZ"
  echo 'DBASE*c/two.zdx*900*1'
  echo "ATTMT*13*third.pdf*9*4*69000*2*$(hex 1)"
  echo "ATTMT*14*other.bin*9*5*9000*0*$(hex 2)"
  echo "ATTMT*14*other.bin*9*5*9000*0*$(hex 3)"
} > content.csv
printf 'server3.csv\ncontent.csv\n' > content.ind
VELKEST_MATCH=content ZDX_LOG=- "$VELKEST" -a content.ind > expected.txt 2>/dev/null || true
export VELKEST_MATCH=content
vc --database velkest_content --cluster pair setup 2>/dev/null
vc --database velkest_content load content.ind 2>/dev/null || fail "content load"
vc --database velkest_content report > actual.txt 2>/dev/null || fail "content report"
compare "content identity" expected.txt actual.txt
# The same rule over tables sharded by name: still right, merged where the query runs.
vc --database velkest_name load content.ind 2>/dev/null && fail "load before setup succeeded"
VELKEST_MATCH=name vc --database velkest_name --cluster pair setup 2>/dev/null
vc --database velkest_name load content.ind 2>/dev/null || fail "load into name tables"
vc --database velkest_name report > actual.txt 2>mismatch.err || fail "content on name tables"
compare "content identity over name shards" expected.txt actual.txt
grep -q 'sharded by the name identity' mismatch.err || fail "no warning on the identity rule"
unset VELKEST_MATCH

# --- a data file named as a list is read as velkest -a reads it -------------------------
# DATA0.IND holds records, so both read it as the data file it is, not as a list.
cp hand.csv DATA0.IND
vc --database velkest_ind --cluster pair setup 2>/dev/null
vc --database velkest_ind load DATA0.IND 2>ind.err || fail "load DATA0.IND: $(cat ind.err)"
vc --database velkest_ind report > actual.txt 2>/dev/null || fail "DATA0.IND report"
ZDX_LOG=- "$VELKEST" -a DATA0.IND > expected.txt 2>/dev/null || true
compare "DATA0.IND holding records" expected.txt actual.txt

# --- a load that fails part way is visible ----------------------------------------------
# A client that takes 100 rows of the attachments and then fails, as a lost server would.
cat > failing-client <<EOF
#!/bin/sh
case "\$*" in
  *"INSERT INTO velkest_fail.attachments"*)
    head -n 100 | clickhouse-client "\$@"; exit 1 ;;
esac
exec clickhouse-client "\$@"
EOF
chmod +x failing-client
vc --database velkest_fail --cluster pair setup 2>/dev/null
VELKEST_CLICKHOUSE_CLIENT=$WORK/failing-client vc --database velkest_fail load server1.csv \
  2>fail.err && fail "a failed load exited 0"
grep -q 'stopped part way' fail.err || fail "the failed load did not say so: $(cat fail.err)"
vc --database velkest_fail report > /dev/null 2>refuse.err && fail "report over a failed load"
grep -q 'did not complete (server1.csv)' refuse.err || fail "report did not name the file"

# --- the same file loaded again, and a list naming a file twice ------------------------
# A list naming server1.csv twice is read twice, by both. A later load of the same file,
# under its name or another, is refused and changes nothing; --force loads it all the same.
printf 'server1.csv\nserver1.csv\n' > twice.ind
printf 'server1.csv\nserver1.csv\nserver1.csv\n' > thrice.ind
cp server1.csv copy-of-server1.csv
vc --database velkest_twice --cluster pair setup 2>/dev/null
vc --database velkest_twice load twice.ind 2>/dev/null || fail "load twice.ind"
ZDX_LOG=- "$VELKEST" -a twice.ind > expected.txt 2>/dev/null || true
vc --database velkest_twice report > actual.txt 2>/dev/null || fail "twice.ind report"
compare "a list naming a file twice" expected.txt actual.txt
for again in server1.csv copy-of-server1.csv; do
  vc --database velkest_twice load $again 2>again.err && fail "a second load of $again succeeded"
  grep -q 'already loaded' again.err || fail "the refusal of $again did not say so"
done
vc --database velkest_twice report > actual.txt 2>/dev/null || fail "report after a refusal"
compare "a refused load" expected.txt actual.txt
vc --database velkest_twice load --force server1.csv 2>/dev/null || fail "load --force"
ZDX_LOG=- "$VELKEST" -a thrice.ind > expected.txt 2>/dev/null || true
vc --database velkest_twice report > actual.txt 2>/dev/null || fail "report after --force"
compare_but_input "a forced load" expected.txt actual.txt

# --- a header that says content, with VELKEST_MATCH unset -------------------------------
# velkest -a follows the header; so do load (which says the tables were set up for names)
# and report.
{ echo 'HEADR*c*0*0*32'; cat content.csv; } > says-content.csv
ZDX_LOG=- "$VELKEST" -a says-content.csv > expected.txt 2>/dev/null || true
grep -q 'by content' expected.txt || fail "velkest -a did not follow the header's flag"
vc --database velkest_says --cluster pair setup 2>/dev/null
vc --database velkest_says load says-content.csv 2>says.err || fail "load says-content.csv"
grep -q 'matches duplicates by content' says.err || fail "load did not name the rule"
vc --database velkest_says report > actual.txt 2>/dev/null || fail "says-content report"
compare "the header's content flag" expected.txt actual.txt

# --- a user and a password --------------------------------------------------------------
# The password reaches the client by a file only this user reads, never its command line.
ZDX_LOG=- "$VELKEST" -a thrice.ind > expected.txt 2>/dev/null || true
VELKEST_CLICKHOUSE_PASSWORD=velkest-local vc --user velkest --database velkest_twice \
  report > actual.txt 2>pw.err || fail "report as user velkest: $(cat pw.err)"
compare_but_input "credentials from the environment" expected.txt actual.txt
VELKEST_CLICKHOUSE_PASSWORD=wrong vc --user velkest --database velkest_twice report \
  > /dev/null 2>pw.err && fail "a wrong password was accepted"
grep -qi 'password' pw.err || fail "the wrong password was not named: $(cat pw.err)"
printf '<config><user>velkest</user><password>velkest-local</password></config>\n' > client.xml
vc --config-file client.xml --database velkest_twice report > actual.txt 2>cfg.err ||
  fail "report with the client's configuration file: $(cat cfg.err)"
compare_but_input "credentials from a configuration file" expected.txt actual.txt

# --- drop -------------------------------------------------------------------------------
for db in velkest velkest_content velkest_name velkest_fail velkest_ind velkest_twice \
  velkest_says; do
  vc --database $db drop 2>/dev/null || fail "drop $db"
done
left=$(clickhouse-client --host 127.0.0.1 --port "${SHARD_PORTS[1]}" \
  -q "SELECT count() FROM system.tables WHERE database LIKE 'velkest%'")
[ "$left" = 0 ] || fail "drop left $left tables on the second shard"

if [ "$FAILS" -ne 0 ]; then
  echo "$FAILS check(s) failed" >&2
  exit 1
fi
echo "cluster: every report equals velkest -a's"
