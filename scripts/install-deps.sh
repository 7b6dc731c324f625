#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tessarin needs.
# Does nothing (quickly) when they are all present already.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # libraries the program is built on
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libqt6svg6-dev libgl-dev libx11-dev
  libhpdf-dev zlib1g-dev libjpeg-dev
  unixodbc-dev libsqlite3-dev sqlite3 libldap-dev libsasl2-dev libcurl4-openssl-dev
  # SASL mechanisms of directory binds: DIGEST-MD5 for accounts, GSSAPI for the running user
  libsasl2-modules libsasl2-modules-gssapi-mit
  # the ODBC driver that "SQL Server" stands for (registers itself as "FreeTDS")
  tdsodbc
  # the scheduler whose one crontab line starts the scheduled tasks
  cron
  # tests
  libgtest-dev libgmock-dev
  libsqliteodbc unixodbc
  slapd ldap-utils
  dovecot-imapd dovecot-sieve dovecot-managesieved python3-aiosmtpd
  xvfb xauth poppler-utils
  # benchmarks: the web-log analyser the scan benchmark is measured against
  goaccess
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# slapd and dovecot start services on install; the tests run their own copies on loopback.
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
