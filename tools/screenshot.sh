#!/usr/bin/env bash
# Starts a local ngircd and Velko under a virtual X display, waits until
# Velko has joined its channel, and grabs the whole screen.
#   tools/screenshot.sh [velko-binary] [output.png]
# Defaults: build/app/velko and velko-screenshot.png. Needs ngircd, xvfb-run,
# twm and ImageMagick's import (scripts/setup-debian.sh installs them).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
velko="$(realpath "${1:-$root/build/app/velko}")"
output="$(realpath -m "${2:-velko-screenshot.png}")"
[[ -x "$velko" ]] || { echo "No Velko binary at $velko; build it first." >&2; exit 1; }

work="$(mktemp -d)"
ngircd_pid=""
cleanup() {
  [[ -n "$ngircd_pid" ]] && kill "$ngircd_pid" 2>/dev/null && wait "$ngircd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The IRC server, on the first free loopback port it can bind.
mkdir -p "$work/irc/include"
for attempt in $(seq 1 20); do
  port=$((20000 + RANDOM % 40000))
  port_is_free "$port" || continue
  cat > "$work/irc/ngircd.conf" <<EOF
[Global]
  Name = irc.test.invalid
  Listen = 127.0.0.1
  Ports = $port
  MotdPhrase = Velko screenshot
[Limits]
  MaxConnectionsIP = 0
  MaxNickLength = 30
  MaxPenaltyTime = 0
[Options]
  DNS = no
  Ident = no
  PAM = no
  IncludeDir = $work/irc/include
EOF
  /usr/sbin/ngircd -n -f "$work/irc/ngircd.conf" > "$work/irc/output.log" 2>&1 &
  ngircd_pid=$!
  for _ in $(seq 1 50); do
    port_is_free "$port" || break
    sleep 0.1
  done
  port_is_free "$port" || break
  kill "$ngircd_pid" 2>/dev/null || true
  wait "$ngircd_pid" 2>/dev/null || true
  ngircd_pid=""
done
[[ -n "$ngircd_pid" ]] || { echo "ngircd did not start." >&2; exit 1; }

# A store with one server started at start-up, server logs on and the quit
# question off (the flag word's defaults otherwise).
home="$work/home"
mkdir -p "$home"
chmod 700 "$home"
flags=$(( (0xF71D | 0x80) & ~0x8000 ))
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
str Descr Local%20test%20server
str Host 127.0.0.1
str Port $port
str Username velko
str Realname Velko%20screenshot
str Nicks velko
int Flags 8
key Software\\ZubSoftware\\Velko\\Servers\\Child0\\Channels
int Count 1
str Channel0 #velko
EOF
chmod 600 "$home/registry"

# Velko on a virtual display with a plain window manager, so that the
# frame has its title bar; the grab happens inside the same display.
cat > "$work/twmrc" <<EOF
RandomPlacement
UsePPosition "on"
NoGrabServer
TitleFont "fixed"
ResizeFont "fixed"
MenuFont "fixed"
IconFont "fixed"
IconManagerFont "fixed"
EOF
cat > "$work/session.sh" <<EOF
#!/usr/bin/env bash
twm -f "$work/twmrc" > /dev/null 2>&1 &
twm_pid=\$!
sleep 1
"$velko" > "$work/velko.log" 2>&1 &
velko_pid=\$!
for _ in \$(seq 1 300); do
  if grep -rqs "End of NAMES list" "$home/Logs"; then
    break
  fi
  sleep 0.1
done
sleep 1
import -window root "$output"
kill -TERM \$velko_pid
wait \$velko_pid
kill \$twm_pid
EOF
chmod +x "$work/session.sh"
VELKO_HOME="$home" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$work/session.sh"

grep -rqs "Welcome to the Internet Relay Network" "$home/Logs" \
  || { echo "Velko was not welcomed; its output:" >&2; cat "$work/velko.log" >&2; exit 1; }
echo "Screenshot: $output"
