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
# joins=1000 storm=2000). A "/" among them ends a connection: the phases
# after it are played to a new start of each client. The phases typed and
# dcc have a line typed into the client as the server asks for it ("/msg bob
# typed-line-marker", "/dcc send bob FILE") and give the seconds from its
# Enter to its line on the wire; with one of them Velko runs on a virtual X
# display (Xvfb, keys from xdotool). `burst=200x50 typed` is the first line
# typed after a bouncer-style start of 200 channels.
#
# CLIENT_CPUS (default 0,1) and SERVER_CPU (default 2) pin the two sides;
# CLIENTS (default "velko irssi") chooses the clients; VELKO_BEFORE names
# another Velko program, played as the client "before" (first, unless
# CLIENTS says otherwise); VELKO_WRAPPER goes in front of Velko's command (a
# profiler, say); KEEP_HOMES names a folder that keeps each run's home (its
# logs) as <client>.<connection>.<round>. LOGS=1 has every client log every
# window. SETUPS (default
# "plain") plays each client once per set-up in a round: "plain", or
# "quit-script" with one script loaded that takes every quit and does
# nothing with it (Velko: an SE_QUIT handler; irssi: a perl script on
# "message quit"). For example, a netsplit beside irssi:
#
#   LOGS=1 SETUPS="plain quit-script" VELKO_BEFORE=old/velko \
#     bench/outside_clients.sh velko connect_burst \
#     burst=50x2000 split=50x2000 / burst=1000x100 split=1000x100
set -euo pipefail

velko="$(realpath "$1")"
server="$(realpath "$2")"
shift 2
all_phases=("$@")
[[ ${#all_phases[@]} -gt 0 ]] || all_phases=(burst=200x500 joins=1000 storm=2000)
# Each connection's phases, blank-separated.
sessions=()
current=""
for phase in "${all_phases[@]}" /; do
  if [[ "$phase" == / ]]; then
    [[ -n "$current" ]] && sessions+=("${current# }")
    current=""
  else
    current+=" $phase"
  fi
done
client_cpus="${CLIENT_CPUS:-0,1}"
server_cpu="${SERVER_CPU:-2}"
rounds="${ROUNDS:-3}"
velko_before=""
[[ -n "${VELKO_BEFORE:-}" ]] && velko_before="$(realpath "$VELKO_BEFORE")"
default_clients="velko irssi"
[[ -n "$velko_before" ]] && default_clients="before $default_clients"
clients=(${CLIENTS:-$default_clients})
setups=(${SETUPS:-plain})
logs="${LOGS:-0}"

work="$(mktemp -d)"
tmux_socket="velko-bench-$$"
xvfb_pid=""
trap 'tmux -L "$tmux_socket" kill-server 2>/dev/null || true; [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT

typing=0
for phase in "${all_phases[@]}"; do
  [[ "$phase" == typed || "$phase" == dcc ]] && typing=1
done
# The file a dcc phase offers.
head -c 65536 /dev/zero > "$work/offer.bin"

# A virtual display for Velko to be typed into.
if [[ $typing == 1 && " ${clients[*]} " =~ \ (velko|before)\  ]]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
  xvfb_pid=$!
  until [[ -s "$work/display" ]]; do sleep 0.05; done
  velko_display=":$(cat "$work/display")"
fi

# What a typed phase types, and the Enter that sends it.
phase_line() {
  case "$1" in
    typed) echo "/msg bob typed-line-marker" ;;
    dcc) echo "/dcc send bob $work/offer.bin" ;;
  esac
}
# Types the phase's line into the client, then Enter; prints the wall-clock
# time just before the Enter.
type_line() {
  local client="$1" phase="$2" line
  line="$(phase_line "$phase")"
  case "$client" in
    velko | before)
      local window
      window="$(DISPLAY=$velko_display xdotool search --sync --onlyvisible --classname velko | head -n 1)"
      DISPLAY=$velko_display xdotool windowfocus --sync "$window"
      DISPLAY=$velko_display xdotool type --delay 5 "$line"
      date +%s.%N
      DISPLAY=$velko_display xdotool key Return
      ;;
    irssi)
      tmux -L "$tmux_socket" send-keys -t bench -l "$line"
      date +%s.%N
      tmux -L "$tmux_socket" send-keys -t bench Enter
      ;;
  esac
}

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    port_is_free "$port" && { echo "$port"; return; }
  done
}

# A store with one server connected at start-up, the quit question off, the
# logs as LOGS says, and the set-up's script.
velko_home() {
  local home="$1" port="$2" setup="$3" flags=$((0xF71D & ~0x8000))
  rm -rf "$home"
  mkdir -p "$home"
  chmod 700 "$home"
  # Channel, query and server windows log.
  [[ "$logs" == 1 ]] && flags=$((flags | 0xE0))
  cat > "$home/registry" <<EOF
velko-registry 1
key Software
key Software\\ZubSoftware
key Software\\ZubSoftware\\Velko
int Flags $flags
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
  if [[ "$setup" == quit-script ]]; then
    printf '%s\n' '<?php' 'RegisterEvent(function ($window, $mask) { return 1; }, SE_QUIT);' > "$home/quit.vphp"
    cat >> "$home/registry" <<EOF
key Software\\ZubSoftware\\Velko\\Scripts
int Count 1
key Software\\ZubSoftware\\Velko\\Scripts\\Record0
str File $home/quit.vphp
int Enabled 1
EOF
  fi
  chmod 600 "$home/registry"
}

# A home with the logs as LOGS says and the set-up's script.
irssi_home() {
  local home="$1" setup="$2"
  rm -rf "$home"
  mkdir -p "$home"
  if [[ "$logs" == 1 ]]; then
    cat > "$home/config" <<EOF
settings = { "fe-common/core" = { autolog = "yes"; autolog_path = "$home/logs/\$tag/\$0.log"; }; };
EOF
  fi
  if [[ "$setup" == quit-script ]]; then
    mkdir -p "$home/scripts/autorun"
    cat > "$home/scripts/autorun/quit.pl" <<'EOF'
use strict;
use Irssi;
our $VERSION = '1';
our %IRSSI = (name => 'quit');
Irssi::signal_add('message quit', sub { });
EOF
  fi
}

resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# What a client and set-up are called in the figures.
label_of() { [[ "$2" == plain ]] && echo "$1" || echo "$1+$2"; }

# One client's round of one connection: its seconds per phase go to
# $work/<label>.<connection>.<phase index>, its memory to
# $work/<label>.<connection>.rss.
run_client() {
  local client="$1" setup="$2" session="$3" round="$4" port out pid="" label home
  local -a phases
  read -r -a phases <<< "${sessions[$session]}"
  label="$(label_of "$client" "$setup")"
  out="$work/$client.out"
  # A port taken between the check and the server's bind: another one.
  local server_pid
  while :; do
    port="$(free_port)"
    taskset -c "$server_cpu" "$server" --serve "$port" "${phases[@]}" > "$out" 2>&1 &
    server_pid=$!
    until grep -q listening "$out" 2>/dev/null || ! kill -0 "$server_pid" 2>/dev/null; do sleep 0.05; done
    grep -q listening "$out" 2>/dev/null && break
    wait "$server_pid" 2>/dev/null || true
  done
  case "$client" in
    velko | before)
      local program="$velko"
      [[ "$client" == before ]] && program="$velko_before"
      velko_home "$work/velko-home" "$port" "$setup"
      if [[ $typing == 1 ]]; then
        VELKO_HOME="$work/velko-home" DISPLAY="$velko_display" QT_QPA_PLATFORM=xcb taskset -c "$client_cpus" \
          ${VELKO_WRAPPER:-} "$program" > "$work/velko.log" 2>&1 &
      else
        VELKO_HOME="$work/velko-home" QT_QPA_PLATFORM=offscreen taskset -c "$client_cpus" ${VELKO_WRAPPER:-} \
          "$program" > "$work/velko.log" 2>&1 &
      fi
      pid=$!
      ;;
    irssi)
      irssi_home "$work/irssi-home" "$setup"
      tmux -L "$tmux_socket" new-session -d -s bench -x 200 -y 50 \
        "taskset -c $client_cpus irssi --home=$work/irssi-home -c 127.0.0.1 -p $port -n me"
      until pid="$(pgrep -n -x irssi)"; do sleep 0.05; done
      ;;
  esac
  local typed=0
  rm -f "$work/$client.enter."*
  until grep -q '^done' "$out" 2>/dev/null; do
    # Each phase that asks for a line gets it once, in turn.
    local asked
    asked="$(grep -c '^await ' "$out" 2>/dev/null || true)"
    if [[ ${asked:-0} -gt $typed ]]; then
      typed=$((typed + 1))
      local phase
      phase="$(grep '^await ' "$out" | sed -n "${typed}p" | cut -d' ' -f2)"
      type_line "$client" "$phase" > "$work/$client.enter.$phase"
      continue
    fi
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "$label: the server stopped before the last phase:" >&2
      cat "$out" >&2
      break
    fi
    sleep 0.05
  done
  resident_kb "$pid" >> "$work/$label.$session.rss"
  local index=0
  for phase in "${phases[@]}"; do
    [[ "$phase" == pause=* ]] && continue
    local seconds
    if [[ "$phase" == typed || "$phase" == dcc ]]; then
      local arrived
      arrived="$(sed -n "s/^$phase: arrived at \([0-9.]*\)$/\1/p" "$out")"
      seconds=""
      [[ -n "$arrived" && -s "$work/$client.enter.$phase" ]] \
        && seconds="$(awk -v a="$arrived" -v e="$(cat "$work/$client.enter.$phase")" 'BEGIN { printf "%.3f", a - e }')"
    else
      seconds="$(sed -n "s/^$phase: \([0-9.]*\) s to the PONG.*/\1/p" "$out")"
    fi
    echo "  $label $phase: ${seconds:-none} s"
    [[ -n "$seconds" ]] && echo "$seconds" >> "$work/$label.$session.$index"
    index=$((index + 1))
  done
  case "$client" in
    velko | before) kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true ;;
    irssi) tmux -L "$tmux_socket" kill-server 2>/dev/null || true ;;
  esac
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  if [[ -n "${KEEP_HOMES:-}" ]]; then
    home="$work/velko-home"
    [[ "$client" == irssi ]] && home="$work/irssi-home"
    mkdir -p "$KEEP_HOMES"
    rm -rf "$KEEP_HOMES/$label.$session.$round"
    mv "$home" "$KEEP_HOMES/$label.$session.$round"
  fi
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

logs_word=off
[[ "$logs" == 1 ]] && logs_word=on
echo "clients on CPUs $client_cpus, the server on CPU $server_cpu; logs $logs_word"
for round in $(seq 1 "$rounds"); do
  echo "round $round:"
  for session in "${!sessions[@]}"; do
    for setup in "${setups[@]}"; do
      for client in "${clients[@]}"; do
        run_client "$client" "$setup" "$session" "$round"
      done
    done
  done
done

echo "medians of $rounds rounds:"
for session in "${!sessions[@]}"; do
  read -r -a phases <<< "${sessions[$session]}"
  for setup in "${setups[@]}"; do
    for client in "${clients[@]}"; do
      label="$(label_of "$client" "$setup")"
      index=0
      for phase in "${phases[@]}"; do
        [[ "$phase" == pause=* ]] && continue
        case "$phase" in
          typed | dcc) what="from Enter to its line on the wire" ;;
          *) what="to the PONG" ;;
        esac
        [[ -s "$work/$label.$session.$index" ]] \
          && echo "  $label $phase: $(median "$work/$label.$session.$index") s $what"
        index=$((index + 1))
      done
      echo "  $label resident memory after: $(($(median "$work/$label.$session.rss") / 1024)) MiB"
    done
  done
done
