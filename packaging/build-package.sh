#!/bin/sh
# Builds the Debian package from a copy of the work tree (its tracked and new files, as a clean
# clone has them) in build/package/, without the tests, which ./run-tests.sh runs; then checks
# it with lintian, which fails it on any error or warning and lists the pedantic and
# informational tags. Prints the package's path last.
set -eu
cd "$(dirname "$0")/.."
out=build/package
rm -rf "$out"
mkdir -p "$out/src"
git ls-files -z --cached --others --exclude-standard | xargs -0 sh -c '
  for f; do [ -e "$f" ] || [ -L "$f" ] && printf "%s\0" "$f"; done' sh |
  tar --null -T - -cf - | tar -xf - -C "$out/src"
(
  cd "$out/src"
  DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b >../build.log 2>&1 ||
    { tail -40 ../build.log >&2; exit 1; }
)
changes=$(ls "$out"/tk360r_*_amd64.changes)
echo "lintian (pedantic and informational tags too; errors and warnings fail the build):"
lintian --info --display-info --pedantic --fail-on error,warning "$changes"
ls "$out"/tk360r_*_amd64.deb
