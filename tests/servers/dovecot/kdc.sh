# A Kerberos realm for the test mail server, sourced by dovecot.server.sh: an MIT KDC on a free
# 127.0.0.1 port with its database, configuration and keys in a folder of its own (nothing under
# /etc is read or touched), the mail server's service keys in a keytab, and a ticket of the
# realm's administrator (the Exchange account of the fixture) in a ticket cache of its own.
#   kdc_available            whether krb5-kdc, krb5-admin-server, krb5-user and dovecot-gssapi are installed
#   kdc_start <dir> <port> <keytab> <keytab's group> <administrator's password>
#                            sets KDC_CONFIG, KDC_CCACHE and KDC_PRINCIPAL
#   kdc_stop <dir>
#   wait_for_ports <port>...
REALM="TOLVANE.TEST"
KDC_ADMIN="administrator"

# Waits up to 10 s for every 127.0.0.1 port named to accept connections.
wait_for_ports() {
  local checks="" port
  for port in "$@"; do checks="$checks socket.create_connection(('127.0.0.1',$port),0.2);"; done
  for _ in $(seq 1 100); do
    python3 -c "import socket;$checks" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

kdc_available() {
  [ -e /usr/lib/dovecot/modules/auth/libmech_gssapi.so ] && command -v krb5kdc >/dev/null && command -v kdb5_util >/dev/null && command -v kadmin.local >/dev/null \
    && command -v kinit >/dev/null
}

kdc_stop() {
  local dir="$1"
  if [ -f "$dir/kdc.pid" ]; then
    local pid; pid="$(cat "$dir/kdc.pid")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$dir/kdc.pid"
  fi
}

kdc_start() {
  local dir="$1" port="$2" keytab="$3" group="$4" password="$5"
  mkdir -p "$dir"
  cat > "$dir/kdc.conf" <<CONF
[kdcdefaults]
 kdc_listen = 127.0.0.1:$port
 kdc_tcp_listen = 127.0.0.1:$port
[realms]
 $REALM = {
  database_name = $dir/principal
  key_stash_file = $dir/stash
  acl_file = $dir/kadm5.acl
  max_life = 2d
 }
[logging]
 kdc = FILE:$dir/kdc.log
CONF
  # The clients' view: this realm only, no DNS, host names taken as written (the mail server is
  # reached as 127.0.0.1, and its service keys are named so).
  cat > "$dir/krb5.conf" <<CONF
[libdefaults]
 default_realm = $REALM
 dns_lookup_kdc = false
 dns_lookup_realm = false
 dns_canonicalize_hostname = false
 rdns = false
[realms]
 $REALM = {
  kdc = 127.0.0.1:$port
 }
[domain_realm]
 127.0.0.1 = $REALM
 localhost = $REALM
CONF
  : > "$dir/kadm5.acl"
  export KRB5_CONFIG="$dir/krb5.conf" KRB5_KDC_PROFILE="$dir/kdc.conf"
  kdb5_util create -s -r "$REALM" -P "kdc-master-$$-$RANDOM" >"$dir/create.log" 2>&1
  kadmin.local -q "addprinc -pw $password $KDC_ADMIN" >>"$dir/create.log" 2>&1
  local service
  for service in imap/127.0.0.1 imap/localhost sieve/127.0.0.1 sieve/localhost; do
    kadmin.local -q "addprinc -randkey $service" >>"$dir/create.log" 2>&1
    kadmin.local -q "ktadd -k $keytab $service" >>"$dir/create.log" 2>&1
  done
  # The mail server's authentication process reads the keys as its own user.
  chgrp "$group" "$keytab"
  chmod 640 "$keytab"
  krb5kdc -P "$dir/kdc.pid" >>"$dir/create.log" 2>&1
  wait_for_ports "$port" || { cat "$dir/create.log" "$dir/kdc.log" >&2 2>/dev/null; return 1; }
  KDC_CCACHE="FILE:$dir/administrator.ccache"
  echo "$password" | KRB5CCNAME="$KDC_CCACHE" kinit "$KDC_ADMIN@$REALM" >>"$dir/create.log" 2>&1 \
    || { cat "$dir/create.log" "$dir/kdc.log" >&2 2>/dev/null; return 1; }
  KDC_CONFIG="$dir/krb5.conf"
  KDC_PRINCIPAL="$KDC_ADMIN@$REALM"
  unset KRB5_KDC_PROFILE
}
