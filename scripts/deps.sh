#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing, and the German locale
# the tests use to check that number formatting ignores the locale.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
want=$(grep -v '^#' "$here/packages.txt" | grep -v '^$')
missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# Another install holding the package manager's lock is waited for (up to ten minutes), not
# taken for a failure.
apt_get() {
  local tries=0 err rc
  err=$(mktemp)
  while :; do
    rc=0
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$err" || rc=$?
    if [ "$rc" -eq 0 ] || [ "$tries" -ge 120 ] || ! grep -qE 'Could not get lock|Unable to (acquire|lock)' "$err"; then
      cat "$err" >&2
      rm -f "$err"
      return "$rc"
    fi
    [ "$tries" -eq 0 ] && echo "waiting for another package installation to finish" >&2
    tries=$((tries + 1))
    sleep 5
  done
}
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends $missing
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: could not create the de_DE.UTF-8 locale"
fi
