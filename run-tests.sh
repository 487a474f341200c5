#!/bin/sh
# Builds everything with the tests and runs the whole suite; ends with ctest's summary.
set -eu
cd "$(dirname "$0")"
sh packaging/install-deps.sh packaging/apt/run.txt packaging/apt/test*.txt
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test
exec ctest --test-dir build/test --output-on-failure -j "$(nproc)"
