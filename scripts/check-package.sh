#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/check-package.sh BUILD_DIR
# Makes the Debian package from the programs of BUILD_DIR (CPack, as scripts/package.sh does for
# the Release build), unpacks it into a scratch prefix and checks it as a user's machine would see
# it: the Debian dependencies, what lintian, desktop-file-validate and appstreamcli find (any
# finding fails), the installed files, which files the file type claims, and that the installed
# programs run: `ostrimo --version` and one headless sweep of an installed example on the
# simulated controller.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null) || fail "cpack failed"
deb=$(ls "$scratch"/out/ostrimo_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package made"

info=$(dpkg-deb -I "$deb")
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
for needed in libqt6widgets6 libqt6core6 libqt6multimedia6 libexpat1 libqcustomplot qt6-qpa-plugins; do
  printf '%s\n' "$depends" | grep -q "$needed" || fail "Depends lacks $needed: $depends"
done
printf '%s\n' "$info" | grep -q '^ Recommends: .*qt6-wayland' || fail "Recommends lacks qt6-wayland"

# Debian's own checks; their findings are printed in full.
lintian_out=$(lintian --allow-root --fail-on error,warning "$deb" 2>&1) ||
  fail "lintian finds errors or warnings:
$lintian_out"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
doc=usr/share/doc/ostrimo
for f in usr/bin/ostrimo usr/bin/ostrimo-sim usr/share/applications/ostrimo.desktop \
  usr/share/mime/packages/ostrimo.xml usr/share/icons/hicolor/scalable/apps/ostrimo.svg \
  usr/share/icons/hicolor/48x48/apps/ostrimo.png usr/share/metainfo/com.morvik.ostrimo.metainfo.xml \
  usr/share/man/man1/ostrimo.1.gz usr/share/man/man1/ostrimo-sim.1.gz usr/share/ostrimo/gases.xml \
  $doc/copyright $doc/changelog.Debian.gz $doc/examples/mass-sweep.cfg; do
  [ -e "$root/$f" ] || fail "package lacks /$f"
done
desktop="$root/usr/share/applications/ostrimo.desktop"
grep -qx 'Exec=ostrimo %F' "$desktop" || fail "desktop entry does not pass the chosen files"
grep -qx 'MimeType=application/x-ostrimo-config;' "$desktop" ||
  fail "desktop entry does not name the configuration file type"
findings=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$findings" ] ||
  fail "desktop-file-validate: $findings"
findings=$(appstreamcli validate --no-net "$root/usr/share/metainfo/com.morvik.ostrimo.metainfo.xml" 2>&1) &&
  ! printf '%s\n' "$findings" | grep -Eq '^[EWI]:' || fail "appstreamcli validate: $findings"

# The package's version is the top entry of its changelog and the newest release of its metadata.
version=$(printf '%s\n' "$info" | sed -n 's/^ Version: //p')
gzip -dc "$root/$doc/changelog.Debian.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  fail "changelog.Debian.gz does not begin with version $version"
grep -q "<release version=\"${version%-*}\"" "$root/usr/share/metainfo/com.morvik.ostrimo.metainfo.xml" ||
  fail "the AppStream metadata lacks release ${version%-*}"

# The file type, in a private MIME database made of the system's types and the package's one, as
# a desktop builds it; update-mime-database reports a fault in a package's file type only as a
# line of output (on standard output, with exit status 0), so any output fails.
mime="$scratch/xdg/mime"
mkdir -p "$mime/packages" "$scratch/xdg-home"
cp /usr/share/mime/packages/freedesktop.org.xml "$root/usr/share/mime/packages/ostrimo.xml" "$mime/packages/"
export XDG_DATA_HOME="$scratch/xdg-home" XDG_DATA_DIRS="$scratch/xdg"
findings=$(update-mime-database "$mime" 2>&1) && [ -z "$findings" ] ||
  fail "update-mime-database: $findings"
! grep -q 'application/x-ostrimo-config' "$mime/globs2" ||
  fail "the file type claims files by name: $(grep 'application/x-ostrimo-config' "$mime/globs2")"
# Configuration files are known by their content, whatever their name; other programs' *.cfg
# files and recorded data files (same start, named *.csv) are not claimed.
samples="$scratch/samples"
mkdir -p "$samples"
cp "$root/$doc/examples/mass-sweep.cfg" "$samples/mass-sweep.cfg"
cp "$root/$doc/examples/trend.cfg" "$samples/trend-without-extension"
cp /etc/dpkg/dpkg.cfg "$samples/dpkg.cfg"
printf '[metadata]\nname = example\nversion = 1.0\n\n[options]\npackages = find:\n' >"$samples/setup.cfg"
{ cat "$root/$doc/examples/mass-sweep.cfg"; printf '12:00:00.000,28.00,1.2e-07\r\n'; } >"$samples/data.csv"
for expected in mass-sweep.cfg:application/x-ostrimo-config trend-without-extension:application/x-ostrimo-config \
  dpkg.cfg:text/plain setup.cfg:text/plain data.csv:text/csv; do
  file=${expected%%:*}
  type=$(GIO_USE_VFS=local gio info -a standard::content-type "$samples/$file" | sed -n 's/^ *standard::content-type: //p')
  [ "$type" = "${expected#*:}" ] || fail "$file is taken for ${type:-nothing}, not ${expected#*:}"
done

# The installed programs run from the scratch prefix with a private settings folder.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
cd "$scratch"
version_line=$("$root/usr/bin/ostrimo" --version) || fail "ostrimo --version failed"
[[ "$version_line" == "Ostrimo Version "* ]] || fail "unexpected version line: $version_line"
timeout 120 "$root/usr/bin/ostrimo" --headless --simulate \
  --config "$root/usr/share/doc/ostrimo/examples/mass-sweep.cfg" --sweeps 1 --log "$scratch/run.log" \
  >"$scratch/run.out" 2>"$scratch/run.err" || fail "the headless sweep of the installed example failed: $(tail -5 "$scratch/run.err")"
grep -q '^Sweep 1: total pressure' "$scratch/run.out" || fail "no sweep from the installed programs"
echo "check-package: $(basename "$deb") ok ($version_line)"
