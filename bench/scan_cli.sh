#!/bin/sh
# Writes the sqlite3 CLI baseline of the scan benchmark to standard output: one script
# that attaches each database of DIR in turn and runs one query for the attachment
# count and the stored-size sum (bytes and KB), decoding the object identifier from the
# $FILE item's value in SQL.
# Usage: scan_cli.sh DIR
set -eu
dir=$1
# Byte k (0-based) of the value as a number, from its hex text.
byte() {
  printf "((instr('0123456789ABCDEF', substr(h, %d, 1)) - 1) * 16 + instr('0123456789ABCDEF', substr(h, %d, 1)) - 1)" \
    $(($1 * 2 + 1)) $(($1 * 2 + 2))
}
id="($(byte 4) + $(byte 5) * 256 + $(byte 6) * 65536 + $(byte 7) * 16777216)"
echo "CREATE TEMP TABLE totals (n INTEGER, bytes INTEGER, kb INTEGER);"
find "$dir" -name '*.zdx' | LC_ALL=C sort | while read -r path; do
  echo "ATTACH '$path' AS d;"
  echo "INSERT INTO totals SELECT count(*), coalesce(sum(o.stored_size), 0),"
  echo "  coalesce(sum(o.stored_size / 1024), 0)"
  echo "  FROM (SELECT hex(substr(i.value, 1, 8)) AS h FROM d.items i"
  echo "        JOIN d.notes n ON n.note_id = i.note_id"
  echo "        WHERE i.name = '\$FILE' AND n.note_class = 1 AND length(i.value) >= 26) f"
  echo "  JOIN d.objects o ON o.object_id = $id"
  echo "  WHERE substr(f.h, 1, 4) = '0300';"
  echo "DETACH d;"
done
echo "SELECT sum(n) || ' ' || sum(bytes) || ' ' || sum(kb) FROM totals;"
