#!/bin/bash
# One download scenario end to end: the virtual instrument on the host, the guest's download
# through QEMU's xHCI controller and the guest kernel's USB stack, then the check of what the
# guest reported against what the scenario expects.
#
#   run-scenario.sh SCENARIO GUEST_DIR RUN_DIR INSTRUMENT CHECKER
#
# RUN_DIR keeps the guest console, the instrument's trace and the check's findings.
set -uo pipefail

scenario=$1
guest_dir=$2
run_dir=$3
instrument=$4
checker=$5
guest_timeout=90

fail() {
    echo "run-scenario: $*" >&2
    exit 1
}

show_logs() {
    echo "--- guest console (last lines) ---"
    tail -n 40 "$run_dir/console.log" 2>/dev/null | grep -v '^@@prj'
    echo "--- instrument trace (last lines) ---"
    tail -n 40 "$run_dir/instrument.log" 2>/dev/null
}

for file in "$guest_dir/vmlinux" "$guest_dir/initramfs.cpio" /usr/share/qemu/qboot.rom; do
    [ -f "$file" ] || fail "$file is missing (the guest is prepared by the system_prepare_guest test)"
done
command -v qemu-system-x86_64 >/dev/null || fail "qemu-system-x86_64 is missing: install qemu-system-x86"

# "guest detach off" in the scenario: the guest's download leaves a kernel driver alone.
kernel_options=
if grep -Eq '^[[:space:]]*guest[[:space:]]+detach[[:space:]]+off[[:space:]]*$' "$scenario"; then
    kernel_options=" tk360r.detach=off"
fi

rm -rf "$run_dir"
mkdir -p "$run_dir"
# A short path: UNIX socket names are limited to about 100 bytes.
socket_dir=$(mktemp -d /tmp/tk360r-usb.XXXXXX)
socket=$socket_dir/instrument
instrument_pid=
cleanup() {
    [ -n "$instrument_pid" ] && kill "$instrument_pid" 2>/dev/null
    rm -rf "$socket_dir"
}
trap cleanup EXIT

"$instrument" "$scenario" "$socket" "$run_dir/instrument.log" 2>"$run_dir/instrument.err" &
instrument_pid=$!
for _ in $(seq 100); do
    [ -S "$socket" ] && break
    kill -0 "$instrument_pid" 2>/dev/null || break
    sleep 0.05
done
[ -S "$socket" ] || { cat "$run_dir/instrument.err"; fail "the virtual instrument did not start"; }

timeout "$guest_timeout" qemu-system-x86_64 \
    -M q35 -bios /usr/share/qemu/qboot.rom -m 256 \
    -nodefaults -no-user-config -display none -nic none -no-reboot \
    -kernel "$guest_dir/vmlinux" -initrd "$guest_dir/initramfs.cpio" \
    -append "console=ttyS0 panic=-1 quiet loglevel=3$kernel_options" \
    -serial "file:$run_dir/console.log" \
    -device qemu-xhci \
    -chardev "socket,id=instrument,path=$socket" -device usb-redir,chardev=instrument \
    >"$run_dir/qemu.log" 2>&1
qemu_status=$?

# The instrument ends when QEMU closes the connection; one that never got it is stopped.
for _ in $(seq 100); do
    kill -0 "$instrument_pid" 2>/dev/null || break
    sleep 0.05
done
kill "$instrument_pid" 2>/dev/null
wait "$instrument_pid"
instrument_status=$?
instrument_pid=

if [ "$qemu_status" -ne 0 ]; then
    cat "$run_dir/qemu.log"
    show_logs
    [ "$qemu_status" -eq 124 ] && fail "the guest did not finish within $guest_timeout s"
    fail "QEMU ended with status $qemu_status"
fi
if ! "$checker" "$scenario" "$run_dir/console.log"; then
    show_logs
    fail "$(basename "$scenario"): the download did not end as expected"
fi
if [ "$instrument_status" -ne 0 ]; then
    cat "$run_dir/instrument.err"
    show_logs
    fail "the virtual instrument ended with status $instrument_status"
fi
echo "$(basename "$scenario"): passed"
