#!/bin/sh
# Installing as a desktop program: `cmake --install` into a throw-away DESTDIR gives a desktop
# entry and an AppStream file that the desktop's own validators accept, and an icon; the
# installed program, started from its prefix with an empty home, finds its installed data
# (its voice starts, so the main menu comes up), makes its message folder on the first run, and
# its window's class is the desktop entry's name.
#   install.sh <build dir>
. "$(dirname "$0")/e2e.sh"
build=$1
id=org.tecora.FolimoKel
[ -n "${TECORA_TEST_SCRATCH:-}" ] || e2e_fail "TECORA_TEST_SCRATCH is not set (run through ctest)"
destdir="$TECORA_TEST_SCRATCH/install.$$"
rm -rf "$destdir"
DESTDIR="$destdir" cmake --install "$build" --prefix /usr/local >/dev/null || e2e_fail "cmake --install failed"
prefix="$destdir/usr/local"

desktop-file-validate "$prefix/share/applications/$id.desktop" || e2e_fail "the desktop entry is not valid"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >"$destdir/appstream.txt" 2>&1
grep -q "^E:" "$destdir/appstream.txt" && e2e_fail "AppStream errors: $(cat "$destdir/appstream.txt")"
for size in 48 128 256; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
    e2e_fail "no $size px icon"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || e2e_fail "no scalable icon"
[ -s "$prefix/share/tecora/kalimu/som/difones/DIFONES2.IND" ] || e2e_fail "the voice pack is not installed"
[ -x "$prefix/share/tecora/kalimu/sonareta.exe" ] || e2e_fail "the media player is not where the program looks for it"
e2e_start_x
e2e_home
export TECORA_AUDIO=instant
e2e_launch "$prefix/bin/folimo"
e2e_wait_window "Folimo Kel Desconhecido"
sleep 1
[ -d "$TECORA_ROOT/kalimu/folimos" ] || e2e_fail "the first run made no message folder"
xprop -id "$E2E_WINDOW" WM_CLASS | grep -qF "\"$id\"" || e2e_fail "window class is $(xprop -id "$E2E_WINDOW" WM_CLASS)"
e2e_keys Escape s
e2e_expect_exit 0 30

# The voice comes from the installed prefix, not from the build tree: with the prefix's diphone
# folder hidden, the installed program cannot start its voice, says so and waits for Enter; its
# main menu never comes.
mv "$prefix/share/tecora/kalimu/som/difones" "$prefix/share/tecora/kalimu/som/difones.hidden"
e2e_launch "$prefix/bin/folimo"
sleep 4
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "without its voice data the program ended instead of waiting"
xdotool search --name "Folimo Kel Desconhecido" >/dev/null 2>&1 &&
  e2e_fail "without the installed voice data the main menu still came: the data came from elsewhere"
rm -rf "$destdir"
echo "ok"
