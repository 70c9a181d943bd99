# The merge's figures from attachment data files, for comparison with velkest -a:
# attachments, duplicates, duplicate KB and unique KB. An attachment is the same as an
# earlier one when key, name, name length, file size and stored size are all equal;
# each attachment adds its stored size in whole kilobytes. Numbers are written as "%d"
# of 32 bits, so negative ones stand for sizes of 2 GB and more.
# Run as: mawk -F'*' -f merge.awk FILE...
$1 == "ATTMT" {
  n++
  stored = $6 + 0
  if (stored < 0) stored += 4294967296
  kb = int(stored / 1024)
  id = $2 "*" $3 "*" $4 "*" $5 "*" $6
  if (id in seen) { dup++; dupkb += kb } else { seen[id] = 1; unikb += kb }
}
END { printf "%d %d %.0f %.0f\n", n, dup, dupkb, unikb }
