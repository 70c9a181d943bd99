// Runs docs/scale-out.sql with DuckDB on one data file and prints the four figures:
// attachments, duplicates, duplicate KB, unique KB.
// Usage: node duckdb_merge.mjs SQL_FILE DATA_FILE
import { readFileSync } from 'node:fs';
import { DuckDBInstance } from '@duckdb/node-api';

const [sqlPath, dataPath] = process.argv.slice(2);
const quoted = `'${dataPath.replaceAll("'", "''")}'`;
const sql = readFileSync(sqlPath, 'utf8').replace("'VELKEST_*.csv'", quoted);
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
const reader = await connection.runAndReadAll(sql);
console.log(reader.getRows()[0].map(String).join(' '));
