#!/bin/sh
# Installs the Debian packages named in the given lists that are not installed yet.
# Runs apt-get directly as root, through sudo otherwise. Safe to run again.
set -eu
missing=""
for list in "$@"; do
  for pkg in $(grep -v '^[[:space:]]*#' "$list"); do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
      *" installed") ;;
      *) missing="$missing $pkg" ;;
    esac
  done
done
[ -z "$missing" ] && exit 0
echo "Installing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
