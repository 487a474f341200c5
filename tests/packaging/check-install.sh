#!/bin/sh
# Installs a build into a scratch DESTDIR with the prefix /usr, as a distribution's package
# does, and checks what the desktop reads from it with the desktop's own tools: the desktop
# entry, the AppStream metainfo, the file type (through update-mime-database and GIO's look-up
# on a project file and on map projections named *.prj), the icon sizes, the manual page.
# Usage: check-install.sh BUILD_DIR SCRATCH_DIR
set -eu
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/home" "$scratch/files"
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log"
usr=$scratch/root/usr
share=$usr/share
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Desktop entry: not even a hint.
out=$(desktop-file-validate "$share/applications/tk360r.desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate: $out"
# English with Chinese translations, keywords in both, the program's own icon and file type.
for line in 'Name=TK360-R Plate Thickness Tester' 'Name\[zh_CN\]=.*非金属板厚度测试仪' 'Comment=..*' 'Comment\[zh_CN\]=..*' \
  'Keywords=..*' 'Keywords\[zh_CN\]=..*' 'Icon=tk360r' 'MimeType=application/x-tk360r-project;'; do
  grep -qx "$line" "$share/applications/tk360r.desktop" || fail "the desktop entry has no line $line"
done

# Metainfo: no error and no warning but the one that the id is not in reverse-DNS form (the
# project owns no internet domain to build one from).
out=$(appstreamcli validate --no-net "$share/metainfo/tk360r.metainfo.xml" 2>&1) || true
other=$(printf '%s\n' "$out" | grep -E '^[EW]:' | grep -v ' cid-desktopapp-is-not-rdns ' || true)
[ -z "$other" ] || fail "appstreamcli validate: $other"
for element in '<launchable type="desktop-id">tk360r.desktop</launchable>' '<project_license>GPL-3.0-or-later</project_license>' \
  '<mediatype>application/x-tk360r-project</mediatype>' '<icon type="stock">tk360r</icon>'; do
  grep -qF "$element" "$share/metainfo/tk360r.metainfo.xml" || fail "the metainfo lacks $element"
done
version=$("$usr/bin/tk360r" --version | sed 's/^tk360r //')
grep -q "<release version=\"$version\"" "$share/metainfo/tk360r.metainfo.xml" ||
  fail "the metainfo's release is not the program's version $version"

# File type: the database builds without a complaint, and GIO tells the files apart by content.
out=$(XDG_DATA_HOME="$scratch/home" XDG_DATA_DIRS="$share:/usr/share" update-mime-database "$share/mime" 2>&1) || fail "update-mime-database failed"
[ -z "$out" ] || fail "update-mime-database: $out"
type_of() {
  XDG_DATA_HOME="$scratch/home" XDG_DATA_DIRS="$share:/usr/share" \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
expect_type() {
  got=$(type_of "$scratch/files/$1")
  [ "$got" = "$2" ] || fail "$1 is $got, not $2"
}
# A new project: the name 新工程 (6 bytes of code page 936), eleven empty texts, no component.
{
  printf '\006\000\000\000\320\302\271\244\263\314'
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do printf '\000\000\000\000'; done
} >"$scratch/files/site.prj"
# A project whose name is empty starts with four zero bytes.
for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13; do printf '\000\000\000\000'; done >"$scratch/files/unnamed.prj"
printf 'PROJCS["WGS_1984_UTM_Zone_50N",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984"]]]' >"$scratch/files/utm.prj"
printf 'GEOGCS["GCS_China_Geodetic_Coordinate_System_2000",DATUM["D_China_2000"]]\r\n' >"$scratch/files/cgcs2000.prj"
expect_type site.prj application/x-tk360r-project
expect_type unnamed.prj application/x-tk360r-project
expect_type utm.prj text/plain
expect_type cgcs2000.prj text/plain

# Icon: each size of the hicolor theme is a PNG of that size, and the scalable drawing.
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x${size}/apps/tk360r.png
  # Width and height are the big-endian 32-bit numbers at bytes 16 and 20.
  got=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
  [ "$got" = "${size}x${size}" ] || fail "$png is ${got:-missing}"
done
[ -f "$share/icons/hicolor/scalable/apps/tk360r.svg" ] || fail "no scalable icon"

# Manual page: man renders it without a warning.
out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$share/man/man1/tk360r.1" 2>&1 >/dev/null) ||
  fail "man failed"
[ -z "$out" ] || fail "man: $out"

# What the program needs beside it.
[ -f "$share/tk360r/Report/Depth_Report.grf" ] || fail "no report template"
[ -f "$usr/lib/udev/rules.d/60-tk360r.rules" ] || fail "no udev rule"

[ "$failures" -eq 0 ] || exit 1
echo "installed files checked"
