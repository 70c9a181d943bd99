-- The figures of a velkest -a merge, computed by SQL from attachment data files.
--
-- Use it when the files to merge hold more distinct attachments than one machine's
-- memory: run it on a distributed SQL engine that reads delimited text (DuckDB runs it
-- as it is; others need their own reader in place of read_csv). In read_csv, put the
-- files in place of the pattern VELKEST_*.csv: one name, a glob or a list of names.
--
-- An attachment is the same as an earlier one when its key, name, name length, file
-- size and stored size are all equal (compression type and database do not count).
-- Each attachment adds its stored size in whole kilobytes, truncated. Numbers in the
-- files are "%d" of 32 bits, so a negative one stands for 2^32 more. velkest keeps its
-- sums in 32 bits; these sums are exact, and equal velkest's below 4 TB.
--
-- Result: attachments, duplicates, duplicate_kb (the space the duplicates take: the
-- savings) and unique_kb (the space of the distinct attachments: the store).
WITH records AS (
  SELECT *
  FROM read_csv('VELKEST_*.csv', delim = '*', header = false, quote = '', escape = '',
                null_padding = true, auto_detect = false,
                columns = {'type': 'VARCHAR', 'f1': 'VARCHAR', 'f2': 'VARCHAR',
                           'f3': 'VARCHAR', 'f4': 'VARCHAR', 'f5': 'VARCHAR',
                           'f6': 'VARCHAR'})
),
attachments AS (
  SELECT CAST(f1 AS BIGINT) AS key, f2 AS name, CAST(f3 AS BIGINT) AS name_length,
         CAST(f4 AS BIGINT) AS file_size, CAST(f5 AS BIGINT) AS stored
  FROM records
  WHERE type = 'ATTMT'
),
distinct_attachments AS (
  SELECT count(*) AS copies,
         (CASE WHEN stored < 0 THEN stored + 4294967296 ELSE stored END) // 1024 AS kb
  FROM attachments
  GROUP BY key, name, name_length, file_size, stored
)
SELECT sum(copies) AS attachments,
       sum(copies - 1) AS duplicates,
       sum((copies - 1) * kb) AS duplicate_kb,
       sum(kb) AS unique_kb
FROM distinct_attachments;
