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
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: could not create the de_DE.UTF-8 locale"
fi
