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
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Installing them needs root: run this again as root, or install sudo." >&2
    exit 1
  fi
  sudo="sudo"
fi
# Passed through env, since sudo drops the caller's environment.
apt="env DEBIAN_FRONTEND=noninteractive apt-get"
$sudo $apt update -qq
# shellcheck disable=SC2086
$sudo $apt install -y -qq --no-install-recommends $missing
