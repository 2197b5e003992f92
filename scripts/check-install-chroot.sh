#!/usr/bin/env bash
# `make install` and `make uninstall` on a fresh Debian 12, as a new user's machine would see
# them: debootstrap bookworm into a folder; install there what running Pivra needs (the
# packages of pivra_app's libraries, found from this build, and install-deps.sh's run-time
# list), Xvfb to show it, and make, cmake and binutils for the install itself; mount this tree
# (built here) at the same path inside; run `make install` (PREFIX: ~/.local of root inside);
# start the menu entry's Exec on Xvfb and wait until that program serves its API; `make
# uninstall`; and list what is left of Pivra's in PREFIX, in ~/.local/bin and in the autostart
# folder. Ends with 0 when the program started and nothing was left.
#
# Needs root (debootstrap, chroot, mounts) and a Debian mirror; takes minutes, so it is not part
# of `make test`. Usage: scripts/check-install-chroot.sh [folder]
# (default: a new temporary folder, removed at the end; a given folder is kept and reused).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD:-build}"
[[ "$BUILD_DIR" = /* ]] || BUILD_DIR="$ROOT/$BUILD_DIR"
MIRROR="${DEBIAN_MIRROR:-http://deb.debian.org/debian}"

if [[ $(id -u) -ne 0 ]]; then
  echo "check-install-chroot: needs root (debootstrap, chroot and mounts)" >&2
  exit 2
fi
if [[ ! -x "$BUILD_DIR/app/pivra_app" ]]; then
  echo "check-install-chroot: build first (make build)" >&2
  exit 2
fi
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null

if [[ $# -ge 1 ]]; then
  TARGET="$1"
  KEEP=1
else
  TARGET="$(mktemp -d /var/tmp/pivra-chroot-XXXXXX)"
  KEEP=0
fi

MOUNTED=()
cleanup() {
  for ((i = ${#MOUNTED[@]} - 1; i >= 0; i--)); do umount -l "${MOUNTED[i]}" 2>/dev/null || true; done
  if [[ $KEEP -eq 0 ]]; then rm -rf --one-file-system "$TARGET"; fi
}
trap cleanup EXIT

mount_into() {  # mount_into <where inside> <mount arguments...>
  mkdir -p "$TARGET$1"
  mount "${@:2}" "$TARGET$1"
  MOUNTED+=("$TARGET$1")
}

# The packages that hold pivra_app's libraries on this (Debian 12) machine.
library_packages() {
  ldd "$BUILD_DIR/app/pivra_app" | awk '/=> \// { print $3 }' | while read -r lib; do
    dpkg -S "$lib" 2>/dev/null || dpkg -S "$(readlink -f "$lib")" 2>/dev/null || dpkg -S "/usr$lib" 2>/dev/null ||
      echo "check-install-chroot: no package holds $lib" >&2
  done | cut -d: -f1 | sort -u
}

PACKAGES="$(library_packages | tr '\n' ' ') $(bash "$ROOT/scripts/install-deps.sh" runtime-list) xvfb make cmake binutils"

if [[ ! -x "$TARGET/usr/bin/apt-get" ]]; then
  echo "== debootstrap bookworm into $TARGET"
  debootstrap --variant=minbase bookworm "$TARGET" "$MIRROR" >"$TARGET.debootstrap.log" 2>&1 ||
    { tail -20 "$TARGET.debootstrap.log"; exit 1; }
  rm -f "$TARGET.debootstrap.log"
fi

mount_into /proc -t proc proc
mount_into /sys --rbind /sys
mount_into /dev --rbind /dev
mount_into /dev/shm -t tmpfs tmpfs
mount_into "$ROOT" --bind "$ROOT"
cp /etc/resolv.conf "$TARGET/etc/resolv.conf"

inside() {
  chroot "$TARGET" /usr/bin/env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "$@"
}

echo "== installing what running needs: $PACKAGES"
inside apt-get update -qq
# shellcheck disable=SC2086
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $PACKAGES >/dev/null

echo "== make install"
inside make -C "$ROOT" BUILD="$BUILD_DIR" -o deps -o build install
ENTRY="$TARGET/root/.local/share/applications/pivra.desktop"
EXEC_LINE="$(grep '^Exec=' "$ENTRY")"
echo "   menu entry: $EXEC_LINE"
PROGRAM="$(sed -e 's/^Exec="//' -e 's/"$//' <<<"$EXEC_LINE")"

echo "== starting the menu entry's program on Xvfb"
STARTED=0
inside sh -c '
  rm -f /root/.config/Pivra/api.json
  Xvfb :77 -nolisten tcp >/tmp/xvfb.log 2>&1 &
  xvfb=$!
  DISPLAY=:77 "$1" >/tmp/pivra_app.log 2>&1 &
  app=$!
  started=1
  for i in $(seq 1 600); do
    if grep -q "\"pid\": $app," /root/.config/Pivra/api.json 2>/dev/null && kill -0 $app 2>/dev/null; then
      started=0; break
    fi
    kill -0 $app 2>/dev/null || break
    sleep 0.2
  done
  echo "   running: $(readlink /proc/$app/exe)"
  kill $app $xvfb 2>/dev/null; wait $app 2>/dev/null
  [ $started -eq 0 ] || { echo "   it did not start; its output:"; tail -30 /tmp/pivra_app.log; }
  exit $started
' sh "$PROGRAM" && STARTED=1

echo "== make uninstall"
inside make -C "$ROOT" BUILD="$BUILD_DIR" uninstall

echo "== left of Pivra's"
LEFT="$(cd "$TARGET" && find root/.local root/.config/autostart \( -path '*pivra*' -o -path '*Pivra*' \) 2>/dev/null | grep -v '^root/.config/Pivra' || true)"
if [[ -n "$LEFT" ]]; then echo "$LEFT"; else echo "   nothing"; fi
echo "   ~/.local now holds: $(cd "$TARGET/root" && find .local 2>/dev/null | tr '\n' ' ')"

if [[ $STARTED -eq 1 && -z "$LEFT" ]]; then
  echo "check-install-chroot: passed"
else
  echo "check-install-chroot: FAILED (started: $STARTED)"
  exit 1
fi
