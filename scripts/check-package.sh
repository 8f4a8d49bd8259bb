#!/usr/bin/env bash
# Usage: scripts/check-package.sh BUILD_DIR
# Makes the Debian package from the programs of BUILD_DIR (CPack, as scripts/package.sh does for
# the Release build), unpacks it into a scratch prefix and checks it as a user's machine would see
# it: the Debian dependencies, the installed files, the file type registration, and that the
# installed programs run: `ostrimo --version` and one headless sweep of an installed example on
# the simulated controller.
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

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/ostrimo usr/bin/ostrimo-sim usr/share/applications/ostrimo.desktop \
  usr/share/mime/packages/ostrimo.xml usr/share/icons/hicolor/scalable/apps/ostrimo.svg \
  usr/share/icons/hicolor/48x48/apps/ostrimo.png usr/share/doc/ostrimo/examples/mass-sweep.cfg; do
  [ -e "$root/$f" ] || fail "package lacks /$f"
done
grep -qx 'Exec=ostrimo %f' "$root/usr/share/applications/ostrimo.desktop" || fail "desktop entry"
grep -qx 'MimeType=application/x-ostrimo-config;' "$root/usr/share/applications/ostrimo.desktop" ||
  fail "desktop entry does not name the configuration file type"

# The shared MIME database a desktop builds from the package's file type.
update-mime-database "$root/usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database refused the file type"
grep -Eq '^[0-9]+:application/x-ostrimo-config:\*\.cfg(:|$)' "$root/usr/share/mime/globs2" ||
  fail "*.cfg is not registered as application/x-ostrimo-config"

# The installed programs run from the scratch prefix with a private settings folder.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
cd "$scratch"
version=$("$root/usr/bin/ostrimo" --version) || fail "ostrimo --version failed"
[[ "$version" == "Ostrimo Version "* ]] || fail "unexpected version line: $version"
timeout 120 "$root/usr/bin/ostrimo" --headless --simulate \
  --config "$root/usr/share/doc/ostrimo/examples/mass-sweep.cfg" --sweeps 1 --log "$scratch/run.log" \
  >"$scratch/run.out" 2>"$scratch/run.err" || fail "the headless sweep of the installed example failed: $(tail -5 "$scratch/run.err")"
grep -q '^Sweep 1: total pressure' "$scratch/run.out" || fail "no sweep from the installed programs"
echo "check-package: $(basename "$deb") ok ($version)"
