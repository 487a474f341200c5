#!/bin/sh
# Installs the built package (build/package/tk360r_*_amd64.deb) with apt-get, as root, and
# checks it as a user would meet it: a new normal user starts the program from its desktop
# entry on a real X display (Xvfb) in their home folder; the window appears, the installed
# report template is the one read, and the program creates nothing in the home folder. Then the
# package is removed, and nothing of it may remain. Leaves a screenshot in build/package/.
# Changes the system (a package, a user account, both removed at the end): not part of the
# test suite.
set -eu
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "run this as root" >&2; exit 1; }
sh packaging/install-deps.sh packaging/apt/check-package.txt
deb=$(ls "$PWD"/build/package/tk360r_*_amd64.deb)
out=$PWD/build/package
user=tk360r-check
display=:77
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$out/install.log" 2>&1 || { cat "$out/install.log"; exit 1; }
[ -f /lib/udev/rules.d/60-tk360r.rules ] || fail "no udev rule in /lib/udev/rules.d"
gio mime application/x-tk360r-project | grep -q tk360r.desktop || fail "the desktop does not offer tk360r for project files"

id "$user" >/dev/null 2>&1 && userdel -r "$user" 2>/dev/null
useradd -m -s /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
before=$(cd "$home" && find . | sort)

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
sleep 2
# Started as the menu starts it: the desktop entry's command line, in the user's home folder,
# with a login environment of its own (no XDG_* set, the system's data folders).
runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin DISPLAY="$display" LANG=C.UTF-8 \
  sh -c 'cd && exec strace -f -qq -e trace=execve,openat,mkdir,creat -o /tmp/tk360r-check.trace gio launch /usr/share/applications/tk360r.desktop' &
shown=""
for _ in $(seq 1 60); do
  sleep 1
  # The main window: its title ends in the program's caption (the project's name comes first),
  # its window class is the program's.
  shown=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -F 'TK360-R 非金属板厚度测试仪": ("tk360r"' || true)
  [ -n "$shown" ] && break
done
[ -n "$shown" ] || fail "no main window of tk360r appeared"
echo "window:$shown"
sleep 2
DISPLAY="$display" xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/installed-window.png" 2>/dev/null || true
trace=/tmp/tk360r-check.trace
program=$(grep 'execve("/usr/bin/tk360r"' "$trace" | awk '{ print $1; exit }')
[ -n "$program" ] || fail "the desktop entry did not start /usr/bin/tk360r"
grep -q "^$program  *"'openat(.*"/usr/share/tk360r/Report/Depth_Report.grf", O_RDONLY[^)]*) = [0-9]' "$trace" ||
  fail "the installed report template was not read"
# What the program (every process and thread in the trace but the launcher, gio, which may
# make ~/.cache as any desktop session has it) created in the home folder, its working folder.
launcher=$(awk '{ print $1; exit }' "$trace")
made=$(grep -v "^$launcher " "$trace" | grep -E 'mkdir\(|O_CREAT|creat\(' | grep -v ' = -1 ' |
  sed -n 's/^[0-9]* [a-z]*([^"]*"\([^"]*\)".*/\1/p' | grep -E "^([^/]|$home/)" || true)
[ -z "$made" ] || fail "the program created in the home folder: $(echo $made)"
[ -n "$program" ] && kill "$program" 2>/dev/null
sleep 1
kill "$xvfb" 2>/dev/null || true
after=$(cd "$home" && find . | sort)
new_entries=$(printf '%s\n' "$after" | grep -vxF "$before" || true)
[ -z "$new_entries" ] || echo "new in the home folder, made by the launcher: $(echo $new_entries)"
userdel -r "$user" 2>/dev/null || true
rm -f "$trace"

DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq tk360r >>"$out/install.log" 2>&1 || fail "apt-get remove failed"
for path in /usr/bin/tk360r /usr/share/tk360r /lib/udev/rules.d/60-tk360r.rules /usr/share/applications/tk360r.desktop \
  /usr/share/metainfo/tk360r.metainfo.xml /usr/share/icons/hicolor/48x48/apps/tk360r.png; do
  [ ! -e "$path" ] || fail "$path is left after removal"
done
gio mime application/x-tk360r-project 2>/dev/null | grep -q tk360r.desktop && fail "project files still offer tk360r"

[ "$failures" -eq 0 ] || exit 1
echo "installed, started from its desktop entry, removed: all checked (screenshot: $out/installed-window.png)"
