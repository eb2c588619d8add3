#!/usr/bin/env bash
# Makes the Debian package from the build, unpacks it into a temporary
# folder (nothing is installed) and checks its files, its dependencies and
# that the unpacked command-line tools run.
# Usage: deb_package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
deb="$build/packages/velmora_${version}_amd64.deb"

rm -f "$deb"
cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null
[ -f "$deb" ] || { echo "FAIL: cpack made no $deb"; ls "$build/packages" || true; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

fields=$(dpkg-deb --field "$deb" Package Version Architecture Depends Suggests)
echo "$fields"
grep -qx "Package: velmora" <<<"$fields" || fail "package name"
grep -qx "Version: $version" <<<"$fields" || fail "version"
grep -qx "Architecture: amd64" <<<"$fields" || fail "architecture"
depends=$(sed -n 's/^Depends: //p' <<<"$fields")
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 qt6-translations-l10n; do
  grep -q "\(^\|, \)$needed\b" <<<"$depends" || fail "Depends lacks $needed"
done
grep -qx "Suggests: wine, wine32:i386" <<<"$fields" || fail "Suggests: wine, wine32:i386"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for f in usr/bin/velmora usr/bin/velmora-highlight usr/bin/velmora-asm usr/bin/velmora-sim usr/bin/velmora-lsp \
         usr/share/applications/velmora.desktop \
         usr/share/icons/hicolor/scalable/apps/velmora.svg; do
  [ -f "$root/$f" ] || fail "missing /$f"
done
[ -x "$root/usr/bin/velmora" ] || fail "velmora is not executable"
grep -qx "Exec=velmora %f" "$root/usr/share/applications/velmora.desktop" || fail "desktop entry Exec"
grep -q "^MimeType=.*text/x-asm;" "$root/usr/share/applications/velmora.desktop" || fail "desktop entry .asm type"
# Nothing outside /usr.
extra=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$extra" ] || fail "files outside /usr: $extra"

help=$("$root/usr/bin/velmora-highlight" --help) || fail "velmora-highlight --help exited with $?"
grep -q "^Usage: velmora-highlight" <<<"$help" || fail "velmora-highlight --help printed: $help"
help=$("$root/usr/bin/velmora-asm" --help) || fail "velmora-asm --help exited with $?"
grep -q "^Usage: velmora-asm" <<<"$help" || fail "velmora-asm --help printed: $help"
help=$("$root/usr/bin/velmora-sim" --help) || fail "velmora-sim --help exited with $?"
grep -q "^Usage: velmora-sim" <<<"$help" || fail "velmora-sim --help printed: $help"
# The language server answers an initialize on its standard input.
init='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{}}'
answer=$(printf 'Content-Length: %d\r\n\r\n%s' "${#init}" "$init" | "$root/usr/bin/velmora-lsp" || true)
grep -q '"hoverProvider":true' <<<"$answer" || fail "velmora-lsp did not answer initialize: $answer"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "ok: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"
