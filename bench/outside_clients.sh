#!/usr/bin/env bash
# Plays the connect_burst workloads to whole clients on the same cores:
# Velko (offscreen, default preferences in a new home) and irssi (in tmux, a
# new home), each signing on to `connect_burst --serve` as "me" and answering
# each phase's PING. The clients take turns, ROUNDS times (default 3); prints
# every round's seconds to the PONG and, per client and phase, the median,
# then each client's median resident memory once its last phase is done.
#
#   bench/outside_clients.sh VELKO CONNECT_BURST [PHASE...]
#
# PHASE as connect_burst --serve takes them (default: burst=200x500
# joins=1000 storm=2000). CLIENT_CPUS (default 0,1) and SERVER_CPU (default
# 2) pin the two sides; CLIENTS (default "velko irssi") chooses the clients;
# VELKO_WRAPPER goes in front of Velko's command (a profiler, say).
set -euo pipefail

velko="$(realpath "$1")"
server="$(realpath "$2")"
shift 2
phases=("$@")
[[ ${#phases[@]} -gt 0 ]] || phases=(burst=200x500 joins=1000 storm=2000)
client_cpus="${CLIENT_CPUS:-0,1}"
server_cpu="${SERVER_CPU:-2}"
rounds="${ROUNDS:-3}"
clients=(${CLIENTS:-velko irssi})

work="$(mktemp -d)"
tmux_socket="velko-bench-$$"
trap 'tmux -L "$tmux_socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    port_is_free "$port" && { echo "$port"; return; }
  done
}

# A store with one server connected at start-up, the quit question off.
velko_home() {
  local home="$1" port="$2"
  rm -rf "$home"
  mkdir -p "$home"
  chmod 700 "$home"
  cat > "$home/registry" <<EOF
velko-registry 1
key Software
key Software\\ZubSoftware
key Software\\ZubSoftware\\Velko
int Flags $(( 0xF71D & ~0x8000 ))
key Software\\ZubSoftware\\Velko\\Servers
str Descr Default
int Children 1
key Software\\ZubSoftware\\Velko\\Servers\\Child0
str Descr Bench
str Host 127.0.0.1
str Port $port
str Username me
str Realname me
str Nicks me
int Flags 8
EOF
  chmod 600 "$home/registry"
}

resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# One client's round: its seconds per phase go to $work/<client>.<phase
# index>, its memory to $work/<client>.rss.
run_client() {
  local client="$1" port out pid=""
  port="$(free_port)"
  out="$work/$client.out"
  taskset -c "$server_cpu" "$server" --serve "$port" "${phases[@]}" > "$out" 2>&1 &
  local server_pid=$!
  until grep -q listening "$out" 2>/dev/null; do sleep 0.05; done
  case "$client" in
    velko)
      velko_home "$work/velko-home" "$port"
      VELKO_HOME="$work/velko-home" QT_QPA_PLATFORM=offscreen taskset -c "$client_cpus" ${VELKO_WRAPPER:-} "$velko" \
        > "$work/velko.log" 2>&1 &
      pid=$!
      ;;
    irssi)
      rm -rf "$work/irssi-home"
      mkdir -p "$work/irssi-home"
      tmux -L "$tmux_socket" new-session -d -s bench -x 200 -y 50 \
        "taskset -c $client_cpus irssi --home=$work/irssi-home -c 127.0.0.1 -p $port -n me"
      until pid="$(pgrep -n -x irssi)"; do sleep 0.05; done
      ;;
  esac
  until grep -q '^done' "$out" 2>/dev/null; do
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "$client: the server stopped before the last phase:" >&2
      cat "$out" >&2
      break
    fi
    sleep 0.05
  done
  resident_kb "$pid" >> "$work/$client.rss"
  local index=0
  for phase in "${phases[@]}"; do
    [[ "$phase" == pause=* ]] && continue
    local seconds
    seconds="$(sed -n "s/^$phase: \([0-9.]*\) s to the PONG.*/\1/p" "$out")"
    echo "  $client $phase: ${seconds:-none} s"
    [[ -n "$seconds" ]] && echo "$seconds" >> "$work/$client.$index"
    index=$((index + 1))
  done
  case "$client" in
    velko) kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true ;;
    irssi) tmux -L "$tmux_socket" kill-server 2>/dev/null || true ;;
  esac
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

for round in $(seq 1 "$rounds"); do
  echo "round $round:"
  for client in "${clients[@]}"; do
    run_client "$client"
  done
done

echo "medians of $rounds rounds:"
for client in "${clients[@]}"; do
  index=0
  for phase in "${phases[@]}"; do
    [[ "$phase" == pause=* ]] && continue
    [[ -s "$work/$client.$index" ]] && echo "  $client $phase: $(median "$work/$client.$index") s to the PONG"
    index=$((index + 1))
  done
  echo "  $client resident memory after: $(( $(median "$work/$client.rss") / 1024 )) MiB"
done
