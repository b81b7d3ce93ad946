#!/usr/bin/env bash
# Installs the Debian packages Paylune needs to build, run and test, when any is missing.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libsqlite3-dev libxlsxwriter-dev libofx-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-noto-color-emoji fonts-dejavu-core
    python3 python3-openpyxl python3-lxml locales
    clang libclang-rt-14-dev
    xvfb xauth x11-utils xdotool imagemagick
    gcc libx11-dev libxres-dev libxdamage-dev dbus
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"
