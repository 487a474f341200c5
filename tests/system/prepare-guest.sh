#!/bin/bash
# Prepares what the QEMU guest boots, cached under GUEST_DIR:
#   GUEST_DIR/vmlinux          the uncompressed kernel of Debian's current linux-image package
#   GUEST_DIR/initramfs.cpio   busybox, the USB modules of that kernel with the modules they
#                              depend on, /init and the guest program
# The kernel package is fetched with apt-get download and unpacked with dpkg-deb into the cache;
# nothing is installed and /boot is not touched. Safe to run again: only what is missing or
# out of date is redone.
#
#   prepare-guest.sh GUEST_DIR GUEST_PROGRAM INIT_SCRIPT
set -euo pipefail

guest_dir=$1
program=$2
init_script=$3
# The modules the guest loads, with whatever they depend on in the same package: the xHCI
# controller, and the serial-port driver that binds the instrument's CDC variant.
modules="usb-common usbcore xhci-hcd xhci-pci cdc-acm"
busybox=/bin/busybox

fail() {
    echo "prepare-guest: $*" >&2
    exit 1
}

# The package linux-image-amd64 currently depends on, e.g. linux-image-6.1.0-59-amd64.
kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ && !found { print $2; found = 1 }'
}

# The xz stream inside a vmlinuz, decompressed; the first offset that yields an ELF file.
extract_vmlinux() {
    local vmlinuz=$1 out=$2 offset
    for offset in $(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | cut -d: -f1); do
        tail -c +$((offset + 1)) "$vmlinuz" | xz -dc >"$out" 2>/dev/null || true
        if [ "$(head -c 4 "$out" | od -An -c | tr -d ' ')" = '177ELF' ]; then
            return 0
        fi
    done
    return 1
}

# The name a module is known by, from its file: "cdc-acm.ko" and "cdc_acm" are the same.
module_key() {
    local name=${1##*/}
    name=${name%.ko}
    echo "${name//-/_}"
}

# The modules a .ko file names in its depends= field, one per line.
module_depends() {
    tr '\0' '\n' <"$1" | sed -n 's/^depends=//p' | tr ',' '\n' | sed '/^$/d'
}

# Extracts from the package the modules named (and, pass after pass, what they depend on) into
# $work, and writes their file names in load order, each after its dependencies, to $work/order.
extract_modules() {
    local deb=$1 listing=$work/listing wanted=() missing=() name key path
    dpkg-deb --fsys-tarfile "$deb" | tar -t | grep '^\./lib/modules/.*\.ko$' >"$listing"
    for name in $modules; do wanted+=("$(module_key "$name")"); done
    declare -A file_of=()
    while :; do
        missing=()
        for key in "${wanted[@]}"; do
            [ -n "${file_of[$key]:-}" ] && continue
            path=$(awk -v key="$key" '{ n = $0; sub(/.*\//, "", n); sub(/\.ko$/, "", n); gsub(/-/, "_", n);
                                          if (n == key) { print; exit } }' "$listing")
            [ -n "$path" ] || fail "the package holds no module $key"
            file_of[$key]=$path
            missing+=("$path")
        done
        [ ${#missing[@]} -eq 0 ] && break
        dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" "${missing[@]}" ||
            fail "the modules could not be unpacked from the package"
        for path in "${missing[@]}"; do
            while read -r name; do wanted+=("$(module_key "$name")"); done < <(module_depends "$work/$path")
        done
    done
    # Depth first: a module after the modules it depends on.
    declare -A placed=()
    : >"$work/order"
    place() {
        local key=$1 dependency
        [ -n "${placed[$key]:-}" ] && return
        placed[$key]=1
        while read -r dependency; do place "$(module_key "$dependency")"; done < <(module_depends "$work/${file_of[$key]}")
        echo "${file_of[$key]}" >>"$work/order"
    }
    for name in $modules; do place "$(module_key "$name")"; done
}

unpack_kernel() {
    local package=$1 target=$2
    work=$(mktemp -d "$guest_dir/unpack.XXXXXX")
    # As root apt would try to fetch as the user _apt, who cannot write to the build folder.
    local as_root=()
    [ "$(id -u)" != 0 ] || as_root=(-o APT::Sandbox::User=root)
    if ! (cd "$work" && apt-get download -q "${as_root[@]}" "$package"); then
        rm -rf "$work"
        return 1
    fi
    local deb path
    deb=$(ls "$work"/*.deb)
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" --wildcards './boot/vmlinuz-*' ||
        fail "$package: the kernel is missing from the package"
    extract_modules "$deb"
    mkdir -p "$work/ready/modules"
    extract_vmlinux "$work"/boot/vmlinuz-* "$work/ready/vmlinux" ||
        fail "$package: no xz-compressed kernel found in vmlinuz"
    while read -r path; do
        mv "$work/$path" "$work/ready/modules/"
        basename "$path" >>"$work/ready/modules/order"
    done <"$work/order"
    echo "$modules" >"$work/ready/wanted"
    rm -rf "$target"
    mv "$work/ready" "$target"
    rm -rf "$work"
    # Kernels of earlier packages are 60 MB each and no longer wanted.
    find "$guest_dir/kernel" -mindepth 1 -maxdepth 1 ! -name "$package" -exec rm -rf {} +
}

# Sets $kernel to the cache folder of the package, fetching it unless it is there.
fetch_kernel() {
    kernel=$guest_dir/kernel/$1
    # A cache made for another set of modules is made again.
    [ -f "$kernel/vmlinux" ] && [ "$(cat "$kernel/wanted" 2>/dev/null)" = "$modules" ] && return 0
    mkdir -p "$guest_dir/kernel"
    echo "prepare-guest: fetching $1"
    unpack_kernel "$1" "$kernel"
}

# Sets $kernel to a cache folder holding vmlinux and modules/.
prepare_kernel() {
    local package
    package=$(kernel_package)
    if [ -z "$package" ] && [ "$(id -u)" = 0 ]; then
        echo "prepare-guest: the package lists know no linux-image-amd64; updating them"
        apt-get update -qq || true
        package=$(kernel_package)
    fi
    [ -n "$package" ] ||
        fail "apt-cache knows no linux-image-amd64; run apt-get update"
    fetch_kernel "$package" && return 0
    # Package lists older than the archive name a kernel it no longer holds.
    if [ "$(id -u)" = 0 ]; then
        echo "prepare-guest: updating the package lists and trying again"
        apt-get update -qq || true
        package=$(kernel_package)
        [ -n "$package" ] && fetch_kernel "$package" && return 0
    fi
    # Offline, an earlier kernel of the cache does the same job.
    kernel=$(ls -d "$guest_dir"/kernel/*/ 2>/dev/null | tail -n 1)
    [ -n "$kernel" ] && [ -f "$kernel/vmlinux" ] && [ "$(cat "$kernel/wanted" 2>/dev/null)" = "$modules" ] ||
        fail "apt-get download $package failed and no kernel with the modules wanted is cached"
    echo "prepare-guest: $package could not be fetched; using the cached $(basename "$kernel")" >&2
}

build_initramfs() {
    local out=$guest_dir/initramfs.cpio stage
    if [ -f "$out" ] && [ "$out" -nt "$program" ] && [ "$out" -nt "$init_script" ] &&
        [ "$out" -nt "$busybox" ] && [ "$out" -nt "$kernel/vmlinux" ] && [ "$out" -nt "$kernel/wanted" ]; then
        return 0
    fi
    stage=$(mktemp -d "$guest_dir/stage.XXXXXX")
    mkdir -p "$stage"/{bin,dev,proc,sys,tmp,lib/modules}
    cp "$busybox" "$stage/bin/busybox"
    ln -s busybox "$stage/bin/sh"
    cp "$init_script" "$stage/init"
    cp "$program" "$stage/guest_download"
    cp "$kernel"/modules/*.ko "$kernel/modules/order" "$stage/lib/modules/"
    (cd "$stage" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) >"$out.new"
    rm -rf "$stage"
    mv "$out.new" "$out"
}

for tool in apt-cache apt-get dpkg-deb xz cpio "$busybox"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (packages: packaging/apt/test-system.txt)"
done
# grep reads the whole list: one that quits at the match would end busybox's writes with
# SIGPIPE, which pipefail takes for a failure.
"$busybox" --list | grep -x insmod >/dev/null || fail "$busybox has no insmod: install busybox-static"
file_is_static=$(LC_ALL=C readelf -l "$busybox" 2>/dev/null | grep -c INTERP || true)
[ "$file_is_static" = 0 ] || fail "$busybox is not statically linked: install busybox-static"
mkdir -p "$guest_dir"
prepare_kernel
build_initramfs
ln -sfn "kernel/$(basename "$kernel")/vmlinux" "$guest_dir/vmlinux"
echo "prepare-guest: kernel $(basename "$kernel"), $(du -h "$guest_dir/initramfs.cpio" | cut -f1) initramfs"
