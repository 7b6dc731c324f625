#!/usr/bin/env bash
# The mail server of the tests: Dovecot on free 127.0.0.1 ports, started as root with the
# mailboxes owned by an unprivileged mail user (nobody), or, when not run as root, entirely
# as the current user. Nothing under /etc/dovecot is read or touched: the configuration,
# runtime folder and mail store live in a private folder of their own.
#   - IMAP with STARTTLS on one port and IMAPS on another, with a certificate made at start;
#   - ManageSieve (STARTTLS) with the users' Sieve scripts;
#   - the ACL and quota plugins, a public namespace "Public/" and special-use folders;
#   - a master user (the Exchange account of the fixture) that opens every other mailbox
#     with SASL PLAIN and an authorization identity;
#   - where the Kerberos packages are installed, a realm of its own (dovecot/kdc.sh) and SASL
#     GSSAPI logins: the realm's administrator may open the mailboxes of aarcher, cclark and
#     cmlongname (k5principals), and cmlongname stays refused;
#   - the mail store seeded by dovecot/seed.py (see that file for the fixture).
# start <state> prints TSN_IMAP_SERVER (IMAPS), TSN_IMAP_STARTTLS_SERVER, TSN_SIEVE_SERVER,
# TSN_IMAP_CACERT, TSN_IMAP_ADMIN_USER and TSN_IMAP_ADMIN_PASSWORD; with the realm also
# TSN_KRB5_CONFIG (the clients' krb5.conf), TSN_KRB5_CCACHE (a ticket cache holding the
# administrator's ticket) and TSN_KRB5_PRINCIPAL.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=dovecot/kdc.sh
. "$here/dovecot/kdc.sh"
cmd="${1:-}"
state="${2:-}"
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop <state folder>" >&2; exit 2; }

ADMIN_USER="administrator@tolvane.test"
ADMIN_PASSWORD="Secret-Admin-1" # the directory fixture's Administrator (tests/servers/ldap)

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

stop() {
  kdc_stop "$state/kdc"
  local root=""
  [ -f "$state/root" ] && root="$(cat "$state/root")"
  if [ -n "$root" ] && [ -f "$root/run/master.pid" ]; then
    local pid; pid="$(cat "$root/run/master.pid")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ -n "$root" ] && [ -d "$root" ]; then
    case "$root" in /tmp/tessarin-dovecot.*|"${TMPDIR:-/tmp}"/tessarin-dovecot.*) rm -rf "$root" ;; esac
  fi
  rm -f "$state/root"
}

start() {
  local dovecot; dovecot="$(command -v dovecot || true)"
  [ -n "$dovecot" ] || dovecot=/usr/sbin/dovecot
  [ -x "$dovecot" ] || { echo "dovecot is not installed" >&2; exit 1; }
  [ -d /usr/lib/dovecot/modules ] && [ -e /usr/lib/dovecot/managesieve ] \
    || { echo "dovecot-managesieved is not installed" >&2; exit 1; }
  command -v openssl >/dev/null || { echo "openssl is not installed" >&2; exit 1; }
  mkdir -p "$state"

  # The mail processes run as the mail user, so the runtime folder lies outside the (private)
  # state folder, where they can reach it.
  local root; root="$(mktemp -d "${TMPDIR:-/tmp}/tessarin-dovecot.XXXXXX")"
  chmod 755 "$root"
  echo "$root" > "$state/root"
  mkdir -p "$root/run" "$root/lib" "$root/mail" "$root/public"

  local mail_user mail_group login_user internal_user
  if [ "$(id -u)" -eq 0 ]; then
    mail_user=nobody; mail_group="$(id -gn nobody)"
    login_user=dovenull; internal_user=dovecot
    getent passwd dovenull >/dev/null || login_user=nobody
    getent passwd dovecot >/dev/null || internal_user=nobody
  else
    mail_user="$(id -un)"; mail_group="$(id -gn)"
    login_user="$mail_user"; internal_user="$mail_user"
  fi

  local imap imaps sieve
  imap="$(free_port)"; imaps="$(free_port)"; sieve="$(free_port)"
  while [ "$imaps" = "$imap" ]; do imaps="$(free_port)"; done
  while [ "$sieve" = "$imap" ] || [ "$sieve" = "$imaps" ]; do sieve="$(free_port)"; done

  # A self-signed certificate for 127.0.0.1; the tests trust it as their CA.
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout "$state/key.pem" -out "$state/cert.pem" >/dev/null 2>&1
  chmod 600 "$state/key.pem"

  # The Kerberos realm, where its packages are there: the mail server's keys, and GSSAPI beside
  # the password logins.
  local gssapi="" kerberos_conf=""
  if kdc_available; then
    local kdc_port; kdc_port="$(free_port)"
    kdc_start "$state/kdc" "$kdc_port" "$root/dovecot.keytab" "$(id -gn "$internal_user")" "$ADMIN_PASSWORD" \
      || { echo "the Kerberos realm did not come up" >&2; stop; exit 1; }
    cp "$KDC_CONFIG" "$root/krb5.conf"
    chmod 644 "$root/krb5.conf"
    gssapi=" gssapi"
    kerberos_conf="auth_gssapi_hostname = \"\$ALL\"
auth_krb5_keytab = $root/dovecot.keytab
import_environment = TZ KRB5_CONFIG=$root/krb5.conf KRB5RCACHETYPE=none"
  fi

  # Accounts: the Exchange account is a user with a mailbox of its own and the master user.
  # cmlongname has a password but is refused, so its mailbox cannot be opened. The realm's
  # administrator may log in as each user with GSSAPI (the server's administrative login for
  # that principal).
  local k5="::::::k5principals=${KDC_ADMIN}@${REALM}"
  cat > "$root/users" <<USERS
$ADMIN_USER:{PLAIN}$ADMIN_PASSWORD
aarcher@tolvane.test:{PLAIN}Alice-Mail-1$k5
cclark@tolvane.test:{PLAIN}Carol-Mail-1$k5
cmlongname@tolvane.test:{PLAIN}Chris-Mail-1$k5
USERS
  echo "$ADMIN_USER:{PLAIN}$ADMIN_PASSWORD" > "$root/masters"
  echo "cmlongname@tolvane.test" > "$root/denied"
  # The auth process runs as the internal user and reads the account files.
  chmod 640 "$root/users" "$root/masters" "$root/denied"
  chgrp "$(id -gn "$internal_user")" "$root/users" "$root/masters" "$root/denied"

  # Who may see the public folders: everyone looks and reads, the Exchange account owns them.
  printf 'anyone lr\nuser=%s lrswipkxtea\n' "$ADMIN_USER" > "$root/public/dovecot-acl"
  chown -R "$mail_user:$mail_group" "$root/mail" "$root/public"

  cat > "$root/dovecot.conf" <<CONF
instance_name = tessarin-test-$imap
base_dir = $root/run
state_dir = $root/lib
log_path = $root/dovecot.log
protocols = imap sieve
listen = 127.0.0.1
default_login_user = $login_user
default_internal_user = $internal_user
mail_uid = $mail_user
mail_gid = $mail_group
first_valid_uid = 0
first_valid_gid = 0
ssl = required
ssl_cert = <$state/cert.pem
ssl_key = <$state/key.pem
disable_plaintext_auth = yes
auth_mechanisms = plain login$gssapi
$kerberos_conf
# Refused logins answer at once and bring no penalty for the next ones (below, the anvil
# socket nobody may open): the tests make several on purpose.
auth_failure_delay = 0
mail_location = maildir:~/Maildir:LAYOUT=fs
mail_plugins = acl quota

namespace inbox {
  inbox = yes
  separator = /
  mailbox Sent {
    special_use = \\Sent
  }
  mailbox Trash {
    special_use = \\Trash
  }
  mailbox Junk {
    special_use = \\Junk
  }
  mailbox Drafts {
    special_use = \\Drafts
  }
}
namespace public {
  type = public
  separator = /
  prefix = Public/
  location = maildir:$root/public:LAYOUT=fs:INDEX=~/public-index
  subscriptions = no
  list = yes
}

passdb {
  driver = passwd-file
  args = $root/denied
  deny = yes
  override_fields = nodelay=yes
}
passdb {
  driver = passwd-file
  args = $root/masters
  master = yes
  result_success = continue
}
passdb {
  driver = passwd-file
  args = $root/users
}
# Every other user is refused at once (a refusal waits for the next failure tick otherwise):
# the directory of the tests names many users that have no mailbox here.
passdb {
  driver = static
  args = nopassword=y nodelay=yes
  deny = yes
}
userdb {
  driver = static
  args = uid=$mail_user gid=$mail_group home=$root/mail/%u
}

plugin {
  acl = vfile
  # A master login acts with the rights of the mailbox's owner, as an administrator with
  # full access to every mailbox does.
  acl_user = %u
  acl_anyone = allow
  quota = maildir:User quota
  quota_rule = *:storage=50M
  sieve = file:~/sieve;active=~/.dovecot.sieve
}

protocol imap {
  mail_plugins = \$mail_plugins imap_acl imap_quota
}
protocol sieve {
  managesieve_max_line_length = 65536
}

service imap-login {
  inet_listener imap {
    address = 127.0.0.1
    port = $imap
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = $imaps
    ssl = yes
  }
}
service managesieve-login {
  inet_listener sieve {
    address = 127.0.0.1
    port = $sieve
  }
}
service managesieve {
}
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
service stats {
  unix_listener stats-reader {
    mode = 0666
  }
  unix_listener stats-writer {
    mode = 0666
  }
}
CONF

  "$dovecot" -c "$root/dovecot.conf" >"$state/dovecot.out" 2>&1 \
    || { cat "$state/dovecot.out" "$root/dovecot.log" 2>/dev/null >&2; stop; exit 1; }
  wait_for_ports "$imaps" "$sieve" \
    || { echo "dovecot did not come up" >&2; cat "$root/dovecot.log" >&2 2>/dev/null; stop; exit 1; }

  python3 "$here/dovecot/seed.py" --port "$imaps" --cacert "$state/cert.pem" \
    --admin "$ADMIN_USER" --password "$ADMIN_PASSWORD" --mail-root "$root/mail" \
    --owner "$mail_user:$mail_group" >"$state/seed.log" 2>&1 \
    || { cat "$state/seed.log" "$root/dovecot.log" >&2; stop; exit 1; }

  echo "TSN_IMAP_SERVER=127.0.0.1:$imaps"
  echo "TSN_IMAP_STARTTLS_SERVER=127.0.0.1:$imap"
  echo "TSN_SIEVE_SERVER=127.0.0.1:$sieve"
  echo "TSN_IMAP_CACERT=$state/cert.pem"
  echo "TSN_IMAP_ADMIN_USER=$ADMIN_USER"
  echo "TSN_IMAP_ADMIN_PASSWORD=$ADMIN_PASSWORD"
  if [ -n "$gssapi" ]; then
    echo "TSN_KRB5_CONFIG=$KDC_CONFIG"
    echo "TSN_KRB5_CCACHE=$KDC_CCACHE"
    echo "TSN_KRB5_PRINCIPAL=$KDC_PRINCIPAL"
  fi
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <state folder>" >&2; exit 2 ;;
esac
