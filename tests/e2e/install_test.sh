#!/bin/sh
# Installs the build into a temporary prefix and checks what a user gets: both
# programs run from there and report exactly as the build's own binaries do, the
# manual pages are gzipped, format without warnings and cover every option and
# command. With "package" it also builds the Debian package and checks its files,
# its library dependencies and that the programs it unpacks run.
# Usage: install_test.sh CMAKE CPACK BUILD_DIR install|package
set -eu
CMAKE=$1 CPACK=$2 BUILD=$3 MODE=$4
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

PREFIX=$TMP/prefix
"$CMAKE" --install "$BUILD" --prefix "$PREFIX" >/dev/null
for f in bin/velkest bin/zdx bin/velkest-cluster libexec/velkest/velkest-cluster-tool \
         share/man/man1/velkest.1.gz share/man/man1/zdx.1.gz \
         share/man/man1/velkest-cluster.1.gz share/doc/velkest/README.md; do
  [ -f "$PREFIX/$f" ] || fail "$f not installed"
done

# The installed programs: help, and a small generated server scanned by both the
# installed and the built velkest, whose reports must agree byte for byte.
export ZDX_LOG=-
ZDX_DATA_DIR=$TMP "$PREFIX/bin/velkest" -h >"$TMP/help" 2>/dev/null || fail "velkest -h"
grep -q '^velkest <directory or filename> \[OPTIONS\]' "$TMP/help" || fail "velkest usage"
"$PREFIX/bin/zdx" --help >"$TMP/zdxhelp" || fail "zdx --help"
"$PREFIX/bin/zdx" gen "$TMP/server" --databases 3 --attachments 40 --seed 5 >/dev/null \
  || fail "zdx gen"
ZDX_DATA_DIR=$TMP/server "$PREFIX/bin/velkest" -o "$TMP/installed.txt" >/dev/null 2>&1 \
  || fail "installed velkest run"
ZDX_DATA_DIR=$TMP/server "$BUILD/velkest" -o "$TMP/built.txt" >/dev/null 2>&1 \
  || fail "built velkest run"
grep -q 'Size Distribution of All Attachments Found' "$TMP/installed.txt" || fail "no report"
cmp -s "$TMP/installed.txt" "$TMP/built.txt" || fail "installed and built reports differ"
# The installed velkest-cluster finds its helper from the prefix.
"$PREFIX/bin/velkest-cluster" --help >"$TMP/clusterhelp" 2>&1 || fail "velkest-cluster --help"
"$PREFIX/libexec/velkest/velkest-cluster-tool" limits >/dev/null || fail "cluster helper"

# Manual pages: no formatter warnings; every option of the usage text (and -Z), every
# setting, and every zdx command documented.
MAN=$PREFIX/share/man/man1
for page in velkest zdx velkest-cluster; do
  gzip -dc "$MAN/$page.1.gz" >"$TMP/$page.1"
  groff -man -ww -z "$TMP/$page.1" 2>"$TMP/warnings" || fail "groff $page.1"
  [ ! -s "$TMP/warnings" ] || { cat "$TMP/warnings" >&2; fail "$page.1 warnings"; }
done
for opt in $(sed -n 's/^    -\([a-zA-Z]\) .*/\1/p' "$TMP/help") Z; do
  grep -q "^\.B[IR]\{0,1\} \\\\-$opt\\b" "$TMP/velkest.1" || fail "velkest.1 lacks -$opt"
done
for setting in ZDX_DATA_DIR ZDX_LOG VELKEST_BUCKETS; do
  grep -q "$setting" "$TMP/velkest.1" || fail "velkest.1 lacks $setting"
done
for cmd in $(sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' "$TMP/zdxhelp"); do
  grep -q "^\.SS.*zdx $cmd\\b" "$TMP/zdx.1" || fail "zdx.1 lacks zdx $cmd"
done
for cmd in $(sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' "$TMP/clusterhelp"); do
  grep -q "^\.SS.*$cmd\\b" "$TMP/velkest-cluster.1" || fail "velkest-cluster.1 lacks $cmd"
done
for setting in VELKEST_MATCH VELKEST_BUCKETS; do
  grep -q "$setting" "$TMP/velkest-cluster.1" || fail "velkest-cluster.1 lacks $setting"
done

[ "$MODE" = package ] || exit 0
(cd "$BUILD" && "$CPACK" -G DEB -B "$TMP/pkg" >/dev/null) || fail "cpack"
DEB=$(ls "$TMP"/pkg/velkest_*.deb)
dpkg-deb --contents "$DEB" | awk '{print $6}' >"$TMP/contents"
for f in ./usr/bin/velkest ./usr/bin/zdx ./usr/bin/velkest-cluster \
         ./usr/libexec/velkest/velkest-cluster-tool ./usr/share/man/man1/velkest.1.gz \
         ./usr/share/man/man1/zdx.1.gz ./usr/share/man/man1/velkest-cluster.1.gz \
         ./usr/share/doc/velkest/README.md ./usr/share/doc/velkest/copyright \
         ./usr/share/doc/velkest/changelog.gz; do
  grep -qx "$f" "$TMP/contents" || fail "package lacks $f"
done
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for lib in libsqlite3-0 zlib1g libstdc++6; do
  echo "$DEPENDS" | grep -q "$lib" || fail "package does not depend on $lib: $DEPENDS"
done
# Debian's package checker: no error and no warning (its informational tags are
# listed in the README).
lintian --fail-on error,warning "$DEB" >"$TMP/lintian" 2>&1 \
  || { cat "$TMP/lintian" >&2; fail "lintian"; }
dpkg-deb -x "$DEB" "$TMP/root"
ZDX_DATA_DIR=$TMP "$TMP/root/usr/bin/velkest" -h >/dev/null 2>&1 || fail "packaged velkest"
"$TMP/root/usr/bin/zdx" --help >/dev/null || fail "packaged zdx"
"$TMP/root/usr/bin/velkest-cluster" --help >/dev/null || fail "packaged velkest-cluster"
