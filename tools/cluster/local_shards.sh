# Sourced by local-cluster.sh, the cluster test and the cluster benchmark: starts COUNT ClickHouse
# servers on free loopback ports, each with its own configuration and data under DIR,
# forming the cluster "pair" (every server knows every shard), and stops them by their
# process ids. Nothing runs on the default ports and no system service is involved.
# Besides the passwordless "default" user (loopback only), the servers know the user
# "velkest" with the password SHARD_PASSWORD (velkest-local unless set), and the shards
# reach one another as that user.
#
#   start_shards DIR COUNT   sets SHARD_PORTS and SHARD_PIDS; fails when a server does
#                            not answer within 10 seconds
#   stop_shards              stops every server started (call it from an EXIT trap)
SHARD_PIDS=()
SHARD_PORTS=()

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stop_shards() {
  local pid
  for pid in "${SHARD_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${SHARD_PIDS[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
}

start_shards() {
  local dir=$1 count=$2 server=${CLICKHOUSE_SERVER:-/usr/sbin/clickhouse-server} i port
  if [ ! -x "$server" ] || ! command -v clickhouse-client >/dev/null; then
    echo "clickhouse-server and clickhouse-client are needed: make deps installs them" >&2
    return 1
  fi
  mkdir -p "$dir"
  for i in $(seq "$count"); do
    port=$(free_port)
    while [[ " ${SHARD_PORTS[*]} " == *" $port "* ]]; do port=$(free_port); done
    SHARD_PORTS+=("$port")
  done
  local shards="" password=${SHARD_PASSWORD:-velkest-local}
  for port in "${SHARD_PORTS[@]}"; do
    shards="$shards<shard><replica><host>127.0.0.1</host><port>$port</port>"
    shards="$shards<user>velkest</user><password>$password</password></replica></shard>"
  done
  cat >"$dir/users.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <profiles><default><max_memory_usage>4000000000</max_memory_usage></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>
    <profile>default</profile><quota>default</quota></default>
    <velkest><password>$password</password><networks><ip>127.0.0.1</ip></networks>
    <profile>default</profile><quota>default</quota></velkest></users>
  <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>
    <result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time>
  </interval></default></quotas>
</yandex>
XML
  for i in $(seq "$count"); do
    local home=$dir/shard$i
    mkdir -p "$home"
    cat >"$home/config.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>$home/server.log</log><errorlog>$home/server.err.log</errorlog></logger>
  <tcp_port>${SHARD_PORTS[$((i - 1))]}</tcp_port>
  <listen_host>127.0.0.1</listen_host>
  <path>$home/data/</path>
  <tmp_path>$home/tmp/</tmp_path>
  <user_files_path>$home/user_files/</user_files_path>
  <format_schema_path>$home/format_schemas/</format_schema_path>
  <users_config>$dir/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <mark_cache_size>67108864</mark_cache_size>
  <remote_servers><pair>$shards</pair></remote_servers>
</yandex>
XML
    "$server" --config-file="$home/config.xml" >"$home/stdout.log" 2>&1 &
    SHARD_PIDS+=($!)
  done
  for i in $(seq 0 $((count - 1))); do
    local ready=""
    for _ in $(seq 100); do
      if clickhouse-client --host 127.0.0.1 --port "${SHARD_PORTS[$i]}" -q 'SELECT 1' \
        >/dev/null 2>&1; then ready=1; break; fi
      kill -0 "${SHARD_PIDS[$i]}" 2>/dev/null || break
      sleep 0.1
    done
    if [ -z "$ready" ]; then
      echo "shard $((i + 1)) did not start:" >&2
      cat "$dir/shard$((i + 1))/stdout.log" "$dir/shard$((i + 1))/server.err.log" >&2 2>/dev/null
      return 1
    fi
  done
}
