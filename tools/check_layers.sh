#!/usr/bin/env bash
# Checks that each folder of the estimator includes only the folders below it, so the
# layers stay acyclic: a change to the report never needs the scan, and the sources
# never reach the driver. Usage: tools/check_layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A allowed=(
  [common]=""
  [mail]="common"
  [runtime]="common"
  [output]="common"
  [estimate]="common runtime"
  [run]="common output estimate"
  [report]="common runtime output estimate run"
  [datafile]="common runtime output estimate run"
  [scan]="common runtime output estimate run"
  [sinks]="common runtime output estimate run report datafile"
  [startup]="common runtime output estimate run report datafile scan sinks"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file _ line; do
    target=$(sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' <<<"$line")
    [ -z "$target" ] || [ "$target" = "$folder" ] && continue
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file includes $target/, which $folder/ may not use"
      status=1
    fi
  done < <(grep -n '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done
[ "$status" -eq 0 ] && echo "every folder includes only the layers below it"
exit "$status"
