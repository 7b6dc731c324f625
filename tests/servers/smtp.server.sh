#!/usr/bin/env bash
# The SMTP sink of the tests (smtp/sink.py on aiosmtpd): free 127.0.0.1 ports for a server
# without any security, one that wants a login in the clear, one with STARTTLS, a relay that
# wants a login after STARTTLS, one with implicit TLS and one that offers STARTTLS and then
# breaks the handshake, a self-signed certificate made at
# start, and a spool folder where every message and connection is recorded.
# start <state> prints TSN_SMTP_PLAIN, TSN_SMTP_PLAINAUTH, TSN_SMTP_STARTTLS, TSN_SMTP_RELAY,
# TSN_SMTP_TLS, TSN_SMTP_BROKENTLS (host:port each), TSN_SMTP_CACERT, TSN_SMTP_SPOOL, TSN_SMTP_USER and
# TSN_SMTP_PASSWORD.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cmd="${1:-}"
state="${2:-}"
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop <state folder>" >&2; exit 2; }

USER_NAME="mailer@tolvane.test"
PASSWORD="Smtp-Secret-1"
# aiosmtpd is a Debian package: take the system's interpreter, which sees it.
PYTHON=/usr/bin/python3

# Ports below 10000: the mail settings dialog takes a port of at most four digits.
free_port() {
  "$PYTHON" - <<'PY'
import random, socket
for _ in range(200):
    port = random.randint(2000, 9999)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        s.close()
    print(port)
    break
PY
}

stop() {
  if [ -f "$state/pid" ]; then
    local pid; pid="$(cat "$state/pid")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$state/pid"
  fi
}

start() {
  "$PYTHON" -c 'import aiosmtpd' 2>/dev/null || { echo "python3-aiosmtpd is not installed" >&2; exit 1; }
  command -v openssl >/dev/null || { echo "openssl is not installed" >&2; exit 1; }
  mkdir -p "$state/spool"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout "$state/key.pem" -out "$state/cert.pem" >/dev/null 2>&1
  chmod 600 "$state/key.pem"
  local listeners=(plain plainauth starttls relay tls brokentls) ports=() port
  for _ in "${listeners[@]}"; do
    port="$(free_port)"
    while [[ " ${ports[*]} " == *" $port "* ]]; do port="$(free_port)"; done
    ports+=("$port")
  done
  "$PYTHON" "$here/smtp/sink.py" --spool "$state/spool" --cert "$state/cert.pem" --key "$state/key.pem" \
    --ports "$(IFS=,; echo "${ports[*]}")" --user "$USER_NAME" --password "$PASSWORD" \
    >"$state/sink.out" 2>&1 </dev/null &
  echo $! > "$state/pid"
  for _ in $(seq 1 100); do
    [ -f "$state/spool/ready" ] && break
    kill -0 "$(cat "$state/pid")" 2>/dev/null || break
    sleep 0.1
  done
  [ -f "$state/spool/ready" ] || { echo "the SMTP sink did not come up" >&2; cat "$state/sink.out" >&2; stop; exit 1; }
  local i
  for i in "${!listeners[@]}"; do
    echo "TSN_SMTP_${listeners[$i]^^}=127.0.0.1:${ports[$i]}"
  done
  echo "TSN_SMTP_CACERT=$state/cert.pem"
  echo "TSN_SMTP_SPOOL=$state/spool"
  echo "TSN_SMTP_USER=$USER_NAME"
  echo "TSN_SMTP_PASSWORD=$PASSWORD"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <state folder>" >&2; exit 2 ;;
esac
