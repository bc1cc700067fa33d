#!/usr/bin/env bash
# Installs a build into an empty prefix and checks that the program, its
# menu entry and its icon land where a desktop looks for them, and that the
# installed program renders from the command line.
#   check_install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "FAIL: $*" >&2
    find "$prefix" -type f >&2
    exit 1
}

binary=$prefix/bin/quarvel
entry=$prefix/share/applications/quarvel.desktop
[[ -x $binary ]] || fail "no executable $binary"
[[ -f $entry ]] || fail "no desktop entry $entry"
desktop-file-validate "$entry" || fail "$entry does not validate"

# The entry starts the installed program and names the installed icon.
value() { sed -n "s/^$1=//p" "$entry"; }
[[ $(value Type) == Application ]] || fail "Type is not Application"
exec_name=$(value Exec | cut -d' ' -f1)
[[ $exec_name == "$(basename "$binary")" ]] || fail "Exec=$exec_name is not the installed binary"
icon=$(value Icon)
icon_file=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
[[ -f $icon_file ]] || fail "no icon $icon_file for Icon=$icon"
grep -q '<svg' "$icon_file" || fail "$icon_file is no SVG"
# The installed program renders without any display.
picture=$prefix/render.png
env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --render "$picture" --size 32x24 --steps 10 ||
    fail "$binary --render failed"
[[ -s $picture ]] || fail "$binary --render wrote no $picture"
echo "installed: $binary, $entry, $icon_file"
