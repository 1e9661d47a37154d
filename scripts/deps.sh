#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev libqt6svg6
  qtkeychain-qt6-dev gnome-keyring dbus dbus-x11
  qt6-pdf-dev libqrencode-dev qt6-connectivity-dev libcurl4-openssl-dev libssl-dev
  qt6-multimedia-dev libzxing-dev qt6-webengine-dev qt6-speech-dev qt6-declarative-dev qt6-speech-flite-plugin
  qt6-charts-dev libqt6opengl6-dev libicu-dev qt6-translations-l10n
  fonts-roboto fonts-liberation2 xvfb xauth libbenchmark-dev openssl python3-aiosmtpd poppler-utils
  clang libclang-rt-14-dev lld llvm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "deps: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
