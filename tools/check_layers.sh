#!/usr/bin/env bash
# Checks that each folder of the estimator includes only the folders below it, so the
# layers stay acyclic: a change to the report never needs the scan, and the sources
# never reach the driver. The tools are held to it too: each tool uses the libraries it
# needs and never the estimator's driver (the cluster's report prints with report/, as
# velkest does). A folder under tools/ is a layer of its own ("tools/cluster").
# Usage: tools/check_layers.sh [SOURCE_DIR]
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
  [mailstore]="common runtime output estimate run scan mail"
  [startup]="common runtime output estimate run report datafile scan sinks mail mailstore"
  [tools]="common"
  [tools/import]="common tools mail"
  [tools/zdx]="common runtime output estimate tools tools/import mail"
  [tools/cluster]="common runtime output estimate run report datafile"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file _ line; do
    target=$(sed -n 's/^#include "\([a-z_]*\)\/.*/\1/p' <<<"$line")
    # Under tools/, each folder is its own layer.
    if [ "$target" = tools ]; then
      sub=$(sed -n 's/^#include "tools\/\([a-z_]*\)\/.*/\1/p' <<<"$line")
      [ -n "$sub" ] && target="tools/$sub"
    fi
    [ -z "$target" ] || [ "$target" = "$folder" ] && continue
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "$file includes $target/, which $folder/ may not use"
      status=1
    fi
  done < <(grep -n '^#include "' "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done
[ "$status" -eq 0 ] && echo "every folder includes only the layers below it"
exit "$status"
