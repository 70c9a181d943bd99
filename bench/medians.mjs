// Prints "name median-seconds" for every command of a hyperfine JSON export.
// Usage: node medians.mjs FILE.json
import { readFileSync } from 'node:fs';

const { results } = JSON.parse(readFileSync(process.argv[2], 'utf8'));
for (const r of results) console.log(`${r.command} ${r.median.toFixed(4)}`);
