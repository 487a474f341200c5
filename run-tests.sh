#!/bin/sh
# Builds everything with the tests and runs the whole suite twice: first in the sanitizer build
# (clang with AddressSanitizer and UndefinedBehaviorSanitizer, plus the fuzz harnesses; the QEMU
# end-to-end tests are left out of it), then in the normal build. Ends with ctest's summary of the
# normal build; a failure in either gives a non-zero exit status.
set -eu
cd "$(dirname "$0")"
sh packaging/install-deps.sh packaging/apt/run.txt packaging/apt/test*.txt
# Line tables are all the stack traces of a failing test need; full debug information would make
# the build an eighth slower.
line_tables="-O2 -g1 -DNDEBUG"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$line_tables" \
      >/dev/null
cmake --build build/test
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$line_tables" -DTK360R_SANITIZE=ON -DTK360R_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/sanitize
sanitized=0
ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)" || sanitized=$?
if [ "$sanitized" -ne 0 ]; then
  echo "run-tests.sh: the sanitizer build's tests failed (see above); the normal build's tests follow."
fi
status=0
ctest --test-dir build/test --output-on-failure -j "$(nproc)" || status=$?
[ "$sanitized" -eq 0 ] && [ "$status" -eq 0 ]
