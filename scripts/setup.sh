#!/usr/bin/env bash
# Installs the Debian packages Paylune needs, when any is missing.
#
#   scripts/setup.sh run      what building and running the program needs
#   scripts/setup.sh package  that and what building its Debian package needs
#   scripts/setup.sh test     all of that and what the tests, benchmarks and fuzzing need (default)
set -euo pipefail

RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libsqlite3-dev libxlsxwriter-dev libofx-dev libfontconfig-dev
    fonts-noto-color-emoji fonts-dejavu-core
)
PACKAGE_PACKAGES=(dpkg-dev file)
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 python3-openpyxl python3-lxml locales
    clang libclang-rt-14-dev clang-format
    xvfb xauth x11-utils xdotool imagemagick
    gcc libx11-dev libxres-dev libxdamage-dev dbus at-spi2-core python3-pyatspi
    lintian desktop-file-utils appstream
)

case "${1:-test}" in
run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
package) PACKAGES=("${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}") ;;
test) PACKAGES=("${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
*)
    echo "usage: $0 [run|package|test]" >&2
    exit 2
    ;;
esac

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
