#!/bin/sh
# Builds the program and starts it. It works from build/app/app, where the build
# puts the report template (Report/).
set -eu
# Relative file names are made absolute first, since the program runs from another folder.
# The arguments are rebuilt in place, so that no name is ever read as shell code.
for a in "$@"; do
  shift
  case "$a" in
    -*|/*) ;;
    *) [ -e "$a" ] && a="$(pwd)/$a" ;;
  esac
  set -- "$@" "$a"
done
cd "$(dirname "$0")"
sh packaging/install-deps.sh packaging/apt/run.txt
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK360R_BUILD_TESTS=OFF >/dev/null
cmake --build build/app
cd build/app/app
exec ./tk360r "$@"
