#!/usr/bin/env bash
# Installs what Pivra needs; fast and silent when all is present.
#   install-deps.sh run    what building and running need (make run, make install)
#   install-deps.sh test   that and what the tests, benchmarks and checks use (make test; the default)
#   install-deps.sh runtime-list   prints the packages running needs besides the libraries (installs nothing)
set -euo pipefail

MODE="${1:-test}"
if [[ "$MODE" != run && "$MODE" != test && "$MODE" != runtime-list ]]; then
  echo "usage: $0 [run|test|runtime-list]" >&2
  exit 2
fi

# Building: the compiler, the libraries' headers (their run-time libraries come with them), the
# test framework the build compiles, and node for the pages.
BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config git mold
  libgtest-dev libgmock-dev
  nlohmann-json3-dev libboost1.81-dev libfmt-dev libicu-dev libssl-dev
  libcurl4-openssl-dev libhowardhinnant-date-dev
  libbrotli-dev libpng-dev libqrencode-dev libzxing-dev libtesseract-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libegl-dev
  libx11-dev libxrandr-dev libxext-dev libxss-dev libxfixes-dev libxkbfile-dev
  libxcb1-dev libxcb-ewmh-dev libxcb-keysyms1-dev libxcb-res0-dev libxcb-xfixes0-dev libxcb-xkb-dev libxcb-screensaver0-dev
  libxcb-icccm4-dev libxcb-shape0-dev libxcb-randr0-dev libxcb-xinput-dev
  libpulse-dev
  nodejs npm
)

# Running: what pivra_app reads or starts besides its libraries.
RUN_PACKAGES=(
  ca-certificates tzdata tesseract-ocr-eng xdg-utils fonts-dejavu-core shared-mime-info
)

# Testing: private desktops and services, peers, players, the browser, tools the tests compare
# with, and the benchmarks' and fuzzers' tools.
TEST_PACKAGES=(
  libbenchmark-dev libical-dev
  python3 python3-cryptography python3-gi gir1.2-gtk-3.0 python3-dbusmock
  iproute2 util-linux procps curl openssl socat units
  tesseract-ocr qrencode zbar-tools zxing-cpp-tools librsvg2-bin imagemagick
  xvfb xauth x11-utils x11-xkb-utils x11-xserver-utils xkb-data xclip xsel
  openbox xcompmgr xdotool wmctrl trayer
  dbus-daemon dbus-session-bus-common dbus-bin libglib2.0-bin
  mpv mpv-mpris
  pulseaudio pulseaudio-utils
  chromium
  zsh
  clang libclang-rt-14-dev
  hyperfine nginx-light
)

if [[ "$MODE" == runtime-list ]]; then
  echo "${RUN_PACKAGES[*]}"
  exit 0
fi

PACKAGES=("${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}")
if [[ "$MODE" == test ]]; then PACKAGES+=("${TEST_PACKAGES[@]}"); fi

# One query for all of them.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  [[ "$status" == "install ok installed" ]] && installed["$name"]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
for p in "${PACKAGES[@]}"; do
  [[ -n "${installed[$p]:-}" ]] && continue
  # node and npm may come from outside Debian's packages; a working binary is enough
  if [[ "$p" == nodejs && -x "$(command -v node)" ]]; then continue; fi
  if [[ "$p" == npm && -x "$(command -v npm)" ]]; then continue; fi
  missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Front-end packages: only when the lock file changed since the last install.
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [[ -f "$ROOT/web/package-lock.json" ]]; then
  stamp="$ROOT/web/node_modules/.pivra-lock-stamp"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$ROOT/web/package-lock.json" "$stamp"; then
    (cd "$ROOT/web" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$ROOT/web/package-lock.json" "$stamp"
  fi
fi
