#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the application:
# Debian packages (only the missing ones) and the page's npm packages from the lockfile.
# Arguments name further Debian packages that the caller needs on top.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
  build-essential cmake pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libsqlite3-dev nlohmann-json3-dev libhpdf-dev libfontconfig-dev libpng-dev zlib1g-dev libbrotli-dev libicu-dev
  libqpdf-dev liblcms2-dev libxml2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin icnsutils dpkg-dev
  xvfb xauth dbus dbus-x11 at-spi2-core webkit2gtk-driver xdotool x11-utils strace imagemagick poppler-utils qpdf
  fonts-dejavu-core fonts-droid-fallback fonts-liberation2 fonts-noto-color-emoji python3 sqlite3 locales
)
packages+=("$@")
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_if_needed apt-get -o DPkg::Lock::Timeout=600 update -qq
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
    --no-install-recommends "${missing[@]}"
fi

# The money tests run under these locales, so amounts are shown to print the same bytes in each.
wanted_locales=(de_DE.UTF-8 fr_FR.UTF-8 ar_EG.UTF-8 hi_IN.UTF-8)
missing_locales=()
for name in "${wanted_locales[@]}"; do
  locale -a 2>/dev/null | grep -qix "${name%.*}.utf8" || missing_locales+=("$name")
done
if [ ${#missing_locales[@]} -gt 0 ]; then
  for name in "${missing_locales[@]}"; do
    grep -qx "$name UTF-8" /etc/locale.gen || echo "$name UTF-8" | sudo_if_needed tee -a /etc/locale.gen >/dev/null
  done
  sudo_if_needed locale-gen >/dev/null
fi

# The page's build tools, exactly as the lockfile pins them.
if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.lockfile-installed 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.lockfile-installed
fi
