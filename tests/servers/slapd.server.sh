#!/usr/bin/env bash
# The directory server of the tests: slapd on free 127.0.0.1 ports, run as the current user
# with its configuration, database and certificate in the state folder (nothing under
# /etc/ldap is touched). It holds the schema of tests/servers/ldap/directory.schema, seeded from
# tests/servers/ldap/tolvane.ldif, and behaves as a domain controller where the program relies
# on it:
#   - a rootDSE with the naming contexts of the domain;
#   - Active Directory's short objectCategory names in filters (rwm rewrites them to the
#     category DNs the entries hold);
#   - DIGEST-MD5 binds with an account name (sAMAccountName), simple binds with a DN;
#   - StartTLS on the plain port and LDAPS on a second port, with a certificate made at start;
#     a simple bind without TLS is refused, so a password in clear would fail the tests;
#   - a size limit of 20 entries, so that only paged searches see every row.
# start <state> prints TSN_LDAP_SERVER, TSN_LDAPS_SERVER, TSN_LDAP_CACERT and TSN_LDAP_FIXTURE.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cmd="${1:-}"
state="${2:-}"
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop <state folder>" >&2; exit 2; }

SUFFIX="DC=tolvane,DC=test"
CONFIG="CN=Configuration,$SUFFIX"
SCHEMA="CN=Schema,$CONFIG"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

stop() {
  if [ -f "$state/slapd.pid" ]; then
    local pid; pid="$(cat "$state/slapd.pid")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$state/slapd.pid"
  fi
}

start() {
  local slapd; slapd="$(command -v slapd || true)"
  [ -n "$slapd" ] || slapd=/usr/sbin/slapd
  [ -x "$slapd" ] || { echo "slapd is not installed" >&2; exit 1; }
  command -v openssl >/dev/null || { echo "openssl is not installed" >&2; exit 1; }
  mkdir -p "$state/db"
  local port tlsport
  port="$(free_port)"; tlsport="$(free_port)"
  while [ "$tlsport" = "$port" ]; do tlsport="$(free_port)"; done

  # A self-signed certificate for 127.0.0.1; the tests trust it as their CA.
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout "$state/key.pem" -out "$state/cert.pem" >/dev/null 2>&1
  chmod 600 "$state/key.pem"

  cat > "$state/rootdse.ldif" <<LDIF
dn:
defaultNamingContext: $SUFFIX
configurationNamingContext: $CONFIG
schemaNamingContext: $SCHEMA
rootDomainNamingContext: $SUFFIX
dnsHostName: dc1.tolvane.test
LDIF

  # Category names as Active Directory resolves them: the class's own category, and "user"
  # to the category of persons.
  local rules="" short cn
  while read -r short cn; do
    [ -n "$short" ] || continue
    rules+="rwm-rewriteRule \"^(.*)\\\\(objectCategory=$short\\\\)(.*)\$\" \"%1(objectCategory=CN=$cn,$SCHEMA)%2\" \":\""$'\n'
  done <<'MAP'
person Person
user Person
group Group
computer Computer
container Container
organizationalUnit Organizational-Unit
domainDNS Domain-DNS
configuration Configuration
crossRef Cross-Ref
msExchConfigurationContainer ms-Exch-Configuration-Container
msExchOrganizationContainer ms-Exch-Organization-Container
msExchAdminGroupContainer ms-Exch-Admin-Group-Container
msExchAdminGroup ms-Exch-Admin-Group
msExchServersContainer ms-Exch-Servers-Container
msExchExchangeServer ms-Exch-Exchange-Server
msExchInformationStore ms-Exch-Information-Store
msExchStorageGroup ms-Exch-Storage-Group
msExchPrivateMDB ms-Exch-Private-MDB
msExchPublicMDB ms-Exch-Public-MDB
msExchMDBContainer ms-Exch-MDB-Container
msExchDynamicDistributionList ms-Exch-Dynamic-Distribution-List
MAP

  cat > "$state/slapd.conf" <<CONF
include $here/ldap/directory.schema
pidfile $state/slapd.pid
argsfile $state/slapd.args
modulepath /usr/lib/ldap
moduleload back_mdb
moduleload rwm
rootDSE $state/rootdse.ldif
TLSCACertificateFile $state/cert.pem
TLSCertificateFile $state/cert.pem
TLSCertificateKeyFile $state/key.pem
security simple_bind=64
sasl-host 127.0.0.1
sasl-realm tolvane.test
authz-regexp "^uid=([^,]*),(cn=[^,]*,)?cn=digest-md5,cn=auth$" "ldap:///$SUFFIX??sub?(sAMAccountName=\$1)"

database mdb
suffix "$SUFFIX"
rootdn "cn=manager,$SUFFIX"
directory $state/db
maxsize 104857600
sizelimit size.soft=20 size.hard=20 size.pr=20 size.prtotal=unlimited
access to attrs=userPassword by anonymous auth by * none
access to * by * read
overlay rwm
rwm-rewriteEngine on
rwm-rewriteContext searchFilter
$rules
CONF

  slapadd -q -f "$state/slapd.conf" -l "$here/ldap/tolvane.ldif" >"$state/slapadd.log" 2>&1 \
    || { cat "$state/slapadd.log" >&2; exit 1; }
  "$slapd" -f "$state/slapd.conf" -h "ldap://127.0.0.1:$port/ ldaps://127.0.0.1:$tlsport/" \
    >"$state/slapd.log" 2>&1 || { cat "$state/slapd.log" >&2; exit 1; }
  for _ in $(seq 1 100); do
    if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$port),0.2)" 2>/dev/null; then
      echo "TSN_LDAP_SERVER=127.0.0.1:$port"
      echo "TSN_LDAPS_SERVER=127.0.0.1:$tlsport"
      echo "TSN_LDAP_CACERT=$state/cert.pem"
      echo "TSN_LDAP_FIXTURE=$here/ldap/tolvane.ldif"
      return 0
    fi
    sleep 0.1
  done
  echo "slapd did not come up" >&2
  stop
  exit 1
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop <state folder>" >&2; exit 2 ;;
esac
