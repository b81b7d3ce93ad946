#!/usr/bin/env bash
# Test stage: the desktop files validate, the Debian package builds with its runtime dependencies,
# holds exactly the files it should, passes lintian, and its unpacked copy opens its window under
# Xvfb with the icon and keeps its data in the user's data folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${BUILD_DIR:-build}
app_id=uk.co.paylune.Paylune
# lintian warnings accepted for this package, each with its reason (errors always fail):
accepted_warnings=(
)

echo "50-package: desktop entry and metainfo"
desktop-file-validate "packaging/$app_id.desktop"
appstreamcli validate --no-net "packaging/$app_id.metainfo.xml"

echo "50-package: building the package"
deb=$(BUILD_DIR=$build_dir scripts/package.sh)
version=$(sed -n 's/^project(paylune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
[ "$deb" = "$build_dir/paylune_${version}_${arch}.deb" ] || { echo "unexpected package name: $deb" >&2; exit 1; }

work=$(mktemp -d /tmp/paylune-package.XXXXXX)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

echo "50-package: contents and dependencies"
expected="$work/expected.txt"
{
    echo ./usr/bin/paylune
    echo "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/paylune/paylune-xlsx.so"
    echo "./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/paylune/paylune-ofx.so"
    echo ./usr/share/applications/$app_id.desktop
    echo ./usr/share/doc/paylune/changelog.gz
    echo ./usr/share/doc/paylune/copyright
    for size in 16 24 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"; done
    echo ./usr/share/icons/hicolor/scalable/apps/$app_id.svg
    echo ./usr/share/man/man1/paylune.1.gz
    echo ./usr/share/metainfo/$app_id.metainfo.xml
    echo ./usr/share/paylune/logo_text_round.png
} | sort >"$expected"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/contents.txt"
if ! diff -u "$expected" "$work/contents.txt"; then
    echo "50-package: the package holds other files than expected" >&2
    exit 1
fi
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libxlsxwriter libofx; do
    case "$depends" in
    *"$needed"*) ;;
    *) echo "50-package: Depends lacks $needed: $depends" >&2; exit 1 ;;
    esac
done

echo "50-package: lintian"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then
    echo "50-package: lintian found errors" >&2
    exit 1
fi
unaccepted=$( (grep '^W: ' "$work/lintian.txt" || true) | awk '{print $3}' | sort -u | while read -r tag; do
    printf '%s\n' "${accepted_warnings[@]}" | grep -qx "$tag" || echo "$tag"
done)
if [ -n "$unaccepted" ]; then
    echo "50-package: lintian warnings not accepted: $unaccepted" >&2
    exit 1
fi

echo "50-package: the unpacked copy"
root=$work/root
dpkg -x "$deb" "$root"
chmod 755 "$work"
home=$work/home
mkdir -p "$home"
# As root the unpacked usr/bin would be writable, so the copy runs as an ordinary user when it can,
# as it would from /usr/bin.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown 65534:65534 "$home"
fi
run_copy() {
    env -i LANG=C.UTF-8 PATH=/usr/bin:/bin HOME="$home" "$@"
}
[ "$(run_copy "${as_user[@]}" "$root/usr/bin/paylune" --version)" = "Paylune v$version" ]

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(cat "$work/display")
run_copy DISPLAY="$display" "${as_user[@]}" "$root/usr/bin/paylune" >"$work/app.log" 2>&1 &
app_pid=$!
if ! window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --name '^Paylune$' | head -1); then
    echo "50-package: the unpacked copy showed no window" >&2
    cat "$work/app.log" >&2
    exit 1
fi
wm_class=$(DISPLAY=$display xprop -id "$window" WM_CLASS)
startup_class=$(sed -n 's/^StartupWMClass=//p' "packaging/$app_id.desktop")
case "$wm_class" in
*"\"$startup_class\""*) ;;
*) echo "50-package: window class $wm_class does not match StartupWMClass=$startup_class" >&2; exit 1 ;;
esac
icons=$(DISPLAY=$display xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 16 32 48 64; do
    case "$icons" in
    *"Icon ($size x $size)"*) ;;
    *) echo "50-package: the window's icon lacks ${size} px: $icons" >&2; exit 1 ;;
    esac
done
store=$home/.local/share/paylune/data/paylune.db
for _ in $(seq 100); do [ -s "$store" ] && break; sleep 0.1; done
if [ ! -s "$store" ] || [ -e "$root/usr/bin/data" ]; then
    echo "50-package: the installed copy did not keep its data in $home/.local/share/paylune/data" >&2
    exit 1
fi
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "50-package: window $window ($wm_class), icon sizes $icons; data in ~/.local/share/paylune/data"
echo "50-package: passed"
