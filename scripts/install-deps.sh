#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tessarin needs.
# Does nothing (quickly) when they are all present already.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # libraries the program is built on
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev libx11-dev
  libhpdf-dev zlib1g-dev libjpeg-dev
  # the fonts PDF exports embed for text beyond Windows-1252 (most scripts; Chinese, Japanese, Korean)
  fonts-dejavu-core fonts-wqy-zenhei
  unixodbc-dev libsqlite3-dev sqlite3 libldap-dev libsasl2-dev libcurl4-openssl-dev
  # the servers' shares that no one mounted, over SMB
  libsmbclient-dev
  # SASL mechanisms of directory binds: DIGEST-MD5 for accounts, GSSAPI for the running user
  libsasl2-modules libsasl2-modules-gssapi-mit
  # mailbox logins with the running user's Kerberos ticket (GSSAPI)
  libkrb5-dev
  # the ODBC driver that "SQL Server" stands for (registers itself as "FreeTDS")
  tdsodbc
  # the scheduler whose one crontab line starts the scheduled tasks
  cron
  # tests
  libgtest-dev libgmock-dev
  libsqliteodbc unixodbc
  slapd ldap-utils
  dovecot-imapd dovecot-sieve dovecot-managesieved python3-aiosmtpd openssl
  samba
  # the test mail server's Kerberos realm and its GSSAPI logins
  krb5-kdc krb5-admin-server krb5-user dovecot-gssapi
  xvfb xauth poppler-utils qpdf
  # the fuzz targets: clang with its libFuzzer and sanitizer runtimes
  clang libfuzzer-14-dev
  # starts the logon tasks' autostart entry as a desktop session does (gio launch)
  libglib2.0-bin
  # benchmarks: the web-log analysers the scan benchmark is measured against (small: a few MB)
  goaccess lnav webalizer
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The T-SQL grammar that the statement catalogue test parses with (npm), into the test's folder.
install_tsql_grammar() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/sqlcatalogue"
  if [ -d "$dir/node_modules/node-sql-parser" ]; then return 0; fi
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
}

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  install_tsql_grammar
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# slapd and dovecot start services on install; the tests run their own copies on loopback.
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_tsql_grammar
