#!/bin/bash
# A small ClickHouse cluster to try velkest-cluster on: SHARDS servers (2 unless given)
# on free loopback ports, their configuration and data under DIR, forming the cluster
# "pair". No system service and no default port is used; the servers run until stopped.
#
#   local-cluster.sh start DIR [SHARDS]   starts them, prints the port to give --port
#   local-cluster.sh stop DIR             stops them (by the process ids kept in DIR)
#
# The user "velkest" has the password SHARD_PASSWORD (velkest-local unless set); the
# passwordless "default" user answers on loopback only.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=tools/cluster/local_shards.sh
. "$here/local_shards.sh"

usage() { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 2 ] || usage
dir=$(mkdir -p "$2" && cd "$2" && pwd)
case $1 in
  start)
    if [ -s "$dir/pids" ]; then
      echo "local-cluster: $dir already holds a running cluster (stop it first)" >&2
      exit 1
    fi
    if ! start_shards "$dir" "${3:-2}"; then stop_shards; exit 1; fi
    echo "${SHARD_PIDS[*]}" >"$dir/pids"
    echo "${SHARD_PORTS[*]}" >"$dir/ports"
    echo "local-cluster: ${#SHARD_PORTS[@]} shards on 127.0.0.1 ports ${SHARD_PORTS[*]}"
    echo "  velkest-cluster --port ${SHARD_PORTS[0]} --cluster pair setup"
    echo "  velkest-cluster --port ${SHARD_PORTS[0]} load FILE..."
    echo "  velkest-cluster --port ${SHARD_PORTS[0]} report"
    echo "  $0 stop $dir"
    ;;
  stop)
    if [ ! -s "$dir/pids" ]; then
      echo "local-cluster: no cluster started in $dir" >&2
      exit 1
    fi
    read -r -a SHARD_PIDS <"$dir/pids"
    stop_shards
    rm -f "$dir/pids" "$dir/ports"
    echo "local-cluster: stopped"
    ;;
  *) usage ;;
esac
