#!/bin/sh
# Builds the program and starts it. It works from build/app/app, where the build
# puts the report template (Report/) and the program creates its Setting/ folder.
set -eu
cd "$(dirname "$0")"
sh packaging/install-deps.sh packaging/apt/run.txt
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK360R_BUILD_TESTS=OFF >/dev/null
cmake --build build/app
args=""
for a in "$@"; do
  case "$a" in
    -*|/*) ;;
    *) [ -e "$a" ] && a="$(pwd)/$a" ;;
  esac
  args="$args \"$a\""
done
cd build/app/app
eval exec ./tk360r "$args"
