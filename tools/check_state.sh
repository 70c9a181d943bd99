#!/usr/bin/env bash
# Lists the mutable state of the estimator's libraries: every object in a writable
# data section (.data, .bss; not the read-only-after-relocation .data.rel.ro). Only the
# runtime layer may keep process state; anything else fails the check, because a run's
# state belongs in its Run object.
# Usage: tools/check_state.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check_state.sh BUILD_DIR}
found=0
for lib in "$build"/libvelk_*.a; do
  [ "$(basename "$lib")" = libvelk_runtime.a ] && continue
  while read -r symbol; do
    echo "mutable state in $(basename "$lib"): $(c++filt "$symbol")"
    found=1
  # Sanitizer builds add their own bookkeeping (ODR indicators, coverage counters).
  done < <(objdump -t "$lib" | awk '$0 ~ /[ \t]\.(bss|data)[ \t]/ && $NF !~ /^\./ &&
                                    $NF !~ /^_*(odr_asan|asan|sancov|ubsan)/ {print $NF}')
done
if [ "$found" -ne 0 ]; then exit 1; fi
echo "no mutable state outside the runtime layer"
