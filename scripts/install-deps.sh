#!/usr/bin/env bash
# Installs what the build and the tests need; fast and silent when all is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git mold
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libboost1.81-dev libfmt-dev libicu-dev libssl-dev openssl
  libcurl4-openssl-dev curl ca-certificates libhowardhinnant-date-dev tzdata
  libbrotli-dev libpng-dev libqrencode-dev libzxing-dev librsvg2-bin zxing-cpp-tools
  python3-cryptography iproute2 util-linux procps
  libtesseract-dev tesseract-ocr-eng tesseract-ocr qrencode zbar-tools fonts-dejavu-core
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libegl-dev
  libx11-dev libxrandr-dev libxext-dev libxss-dev libxfixes-dev libxkbfile-dev
  libxcb1-dev libxcb-ewmh-dev libxcb-keysyms1-dev libxcb-res0-dev libxcb-xfixes0-dev libxcb-xkb-dev libxcb-screensaver0-dev
  libxcb-icccm4-dev libxcb-shape0-dev libxcb-randr0-dev libxcb-xinput-dev
  libpulse-dev
  xvfb xauth x11-utils x11-xkb-utils x11-xserver-utils xkb-data imagemagick xclip xsel python3-gi gir1.2-gtk-3.0
  openbox xcompmgr xdotool wmctrl trayer dbus-daemon dbus-session-bus-common dbus-bin libglib2.0-bin python3 python3-dbusmock
  mpv mpv-mpris
  pulseaudio pulseaudio-utils
  chromium nodejs npm
  clang libclang-rt-14-dev
  hyperfine libical-dev nginx-light units socat
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # node and npm may come from outside Debian's packages; a working binary is enough
    if [[ "$p" == nodejs && -x "$(command -v node)" ]]; then continue; fi
    if [[ "$p" == npm && -x "$(command -v npm)" ]]; then continue; fi
    missing+=("$p")
  fi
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
