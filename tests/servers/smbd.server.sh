#!/usr/bin/env bash
# The Exchange server's administrative shares for the tests: Samba's smbd on a free 127.0.0.1
# port, with its own smb.conf, passdb, lock and state folders. Nothing under /etc/samba is
# read or touched. smbd runs as root (as CI does); the accounts map to the unprivileged users
# nobody and daemon, whose passdb entries exist only in the state folder.
#   - share "C$" and share "D$" (folders below TSN_SMB_ROOT, which the tests fill);
#   - the Exchange account TOLVANE\exadmin, which may open both;
#   - the account TOLVANE\outsider, whose password is right but whom the shares refuse.
# start <state> prints TSN_SMB_PORT, TSN_SMB_ROOT (the folder that holds c and d),
# TSN_SMB_USER, TSN_SMB_PASSWORD, TSN_SMB_OUTSIDER, TSN_SMB_OUTSIDER_PASSWORD and
# TSN_SMB_DOMAIN.
set -euo pipefail
cmd="${1:-}"
state="${2:-}"
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop <state folder>" >&2; exit 2; }

DOMAIN="TOLVANE"
USER_NAME="exadmin"
USER_PASSWORD="Share-Admin-1"
OUTSIDER="outsider"
OUTSIDER_PASSWORD="Share-Outsider-1"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

stop() {
  local root=""
  [ -f "$state/root" ] && root="$(cat "$state/root")"
  if [ -n "$root" ]; then
    for pidfile in "$root"/run/*.pid; do
      [ -f "$pidfile" ] || continue
      local pid; pid="$(cat "$pidfile")"
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    done
    case "$root" in /tmp/tessarin-smbd.*|"${TMPDIR:-/tmp}"/tessarin-smbd.*) rm -rf "$root" ;; esac
  fi
  rm -f "$state/root"
}

start() {
  local smbd pdbedit
  smbd="$(command -v smbd || true)"; [ -n "$smbd" ] || smbd=/usr/sbin/smbd
  pdbedit="$(command -v pdbedit || true)"; [ -n "$pdbedit" ] || pdbedit=/usr/bin/pdbedit
  [ -x "$smbd" ] && [ -x "$pdbedit" ] || { echo "samba is not installed" >&2; exit 1; }
  [ "$(id -u)" -eq 0 ] || { echo "smbd needs root to switch to the share user" >&2; exit 1; }
  getent passwd nobody >/dev/null && getent passwd daemon >/dev/null \
    || { echo "the users nobody and daemon are needed" >&2; exit 1; }
  mkdir -p "$state"

  # The shares are read as nobody, so they lie outside the (private) state folder.
  local root; root="$(mktemp -d "${TMPDIR:-/tmp}/tessarin-smbd.XXXXXX")"
  chmod 755 "$root"
  echo "$root" > "$state/root"
  mkdir -p "$root/shares/c" "$root/shares/d" "$root/private" "$root/lock" "$root/state" "$root/cache" \
    "$root/run" "$root/ncalrpc"
  chmod 755 "$root/shares" "$root/shares/c" "$root/shares/d"
  chmod 700 "$root/private"

  local port; port="$(free_port)"
  # The accounts are names the client gives; the map turns them into the Unix users whose
  # passdb entries hold their passwords (nobody and daemon, which own nothing here).
  cat > "$root/users.map" <<MAP
!nobody = $DOMAIN\\$USER_NAME $USER_NAME
!daemon = $DOMAIN\\$OUTSIDER $OUTSIDER
MAP
  cat > "$root/smb.conf" <<CONF
[global]
  workgroup = $DOMAIN
  netbios name = EXCH1
  server role = standalone server
  security = user
  map to guest = never
  restrict anonymous = 2
  passdb backend = tdbsam:$root/private/passdb.tdb
  private dir = $root/private
  lock directory = $root/lock
  state directory = $root/state
  cache directory = $root/cache
  pid directory = $root/run
  ncalrpc dir = $root/ncalrpc
  log file = $root/smbd.log
  log level = 1
  smb ports = $port
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  server min protocol = SMB2_02
  username map = $root/users.map

[C\$]
  path = $root/shares/c
  read only = yes
  valid users = nobody

[D\$]
  path = $root/shares/d
  read only = yes
  valid users = nobody
CONF

  # The passwords reach pdbedit on its standard input, never its arguments.
  printf '%s\n%s\n' "$USER_PASSWORD" "$USER_PASSWORD" | "$pdbedit" -s "$root/smb.conf" -a -t -u nobody >/dev/null 2>>"$state/pdbedit.log"
  printf '%s\n%s\n' "$OUTSIDER_PASSWORD" "$OUTSIDER_PASSWORD" | "$pdbedit" -s "$root/smb.conf" -a -t -u daemon >/dev/null 2>>"$state/pdbedit.log"

  "$smbd" -D -s "$root/smb.conf" >"$state/smbd.out" 2>&1 \
    || { cat "$state/smbd.out" "$root/smbd.log" 2>/dev/null >&2; stop; exit 1; }
  local up=""
  for _ in $(seq 1 100); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1',$port),0.2)" 2>/dev/null; then
      up=1; break
    fi
    sleep 0.1
  done
  [ -n "$up" ] || { echo "smbd did not come up" >&2; cat "$root/smbd.log" >&2 2>/dev/null; stop; exit 1; }

  echo "TSN_SMB_PORT=$port"
  echo "TSN_SMB_ROOT=$root/shares"
  echo "TSN_SMB_DOMAIN=$DOMAIN"
  echo "TSN_SMB_USER=$USER_NAME"
  echo "TSN_SMB_PASSWORD=$USER_PASSWORD"
  echo "TSN_SMB_OUTSIDER=$OUTSIDER"
  echo "TSN_SMB_OUTSIDER_PASSWORD=$OUTSIDER_PASSWORD"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <state folder>" >&2; exit 2 ;;
esac
