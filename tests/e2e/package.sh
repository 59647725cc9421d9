#!/bin/sh
# The Debian package: `cpack -G DEB` makes a package whose control data names the libraries the
# program needs and whose files are the installed tree: the program, its data, the desktop
# entry and the icon where the entry says.
#   package.sh <build dir>
. "$(dirname "$0")/e2e.sh"
build=$(cd "$1" && pwd)
id=org.tecora.FolimoKel
[ -n "${TECORA_TEST_SCRATCH:-}" ] || e2e_fail "TECORA_TEST_SCRATCH is not set (run through ctest)"
out="$TECORA_TEST_SCRATCH/package.$$"
rm -rf "$out"
mkdir -p "$out"
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) || e2e_fail "cpack failed: $(tail -5 "$out/cpack.log")"
deb=$(ls "$out"/folimo_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || e2e_fail "no folimo_*.deb was made"
info=$(dpkg-deb --info "$deb")
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
for library in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libjpeg62-turbo libsodium23 libssl3 libmp3lame0 fonts-dejavu-core; do
  printf '%s\n' "$depends" | grep -q "$library" || e2e_fail "Depends lacks $library: $depends"
done
printf '%s\n' "$info" | grep -q "^ Version: 1.1" || e2e_fail "the package's version is not the program's: $info"
contents=$(dpkg-deb -c "$deb")
icon=$(sed -n 's/^Icon=//p' "$build/desktop/$id.desktop")
for path in ./usr/bin/folimo ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
            ./usr/share/icons/hicolor/48x48/apps/$icon.png ./usr/share/icons/hicolor/scalable/apps/$icon.svg \
            ./usr/share/tecora/kalimu/som/difones/DIFONES2.IND; do
  printf '%s\n' "$contents" | grep -q " $path\$" || e2e_fail "the package lacks $path"
done
rm -rf "$out"
echo "ok"
