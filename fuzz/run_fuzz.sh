#!/bin/sh
# Runs each fuzz target of a libFuzzer build for a bounded time, one after the other:
#   fuzz/run_fuzz.sh BUILD_DIR SECONDS [TARGET...]
#     (targets: datafile database cmdline mail mail_base64 mail_plain)
# Each target starts from its seed corpus (fuzz/corpus/TARGET) plus what earlier runs
# found (BUILD_DIR/fuzz-corpus/TARGET); a crashing, leaking or hanging input is saved
# in fuzz/crashes/TARGET, where the tests replay it from then on. The last status line
# of each run (coverage, corpus size) is printed; the full log is BUILD_DIR/fuzz-TARGET.log.
set -u
build=$(cd "$1" && pwd)
seconds=$2
shift 2
targets=${*:-datafile database cmdline mail mail_base64 mail_plain}
here=$(cd "$(dirname "$0")" && pwd)
failed=0
for target in $targets; do
  work="$build/fuzz-corpus/$target"
  crashes="$here/crashes/$target"
  mkdir -p "$work" "$crashes"
  log="$build/fuzz-$target.log"
  # libFuzzer ends a timed run without the exit handlers that remove the targets'
  # work directories: keep them in the build directory.
  mkdir -p "$build/fuzz-tmp"
  echo "fuzzing $target for $seconds s (log: $log)"
  # -close_fd_mask=3: the program's own console and messages are not the fuzzer's.
  if ! TMPDIR="$build/fuzz-tmp" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len=16384 -close_fd_mask=3 -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$work" "$here/corpus/$target" >"$log" 2>&1; then
    echo "  $target: FAILED, see $log and $crashes"
    failed=1
  fi
  grep -E '^#[0-9]+' "$log" | tail -n 1 | sed "s/^/  $target: /"
done
exit $failed
