#!/usr/bin/env bash
# Makes the Debian package from a build with cpack, checks its control
# fields (Qt among the dependencies, each of them met here), unpacks it
# into a scratch root with dpkg -x and checks the installed tree as the
# install check does.
#   check_package.sh BUILD_DIR WORK_DIR VERSION BUILT_BINARY
set -euo pipefail
source "$(dirname "$0")/installed_files.sh"
start_check "$@"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }
deb=$work/out/quarvel_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { cat "$work/cpack.log" >&2; fail "no package $deb"; }

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == quarvel ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not '$version'"
[[ $(field Section) == graphics ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) == *'<'*@*'>' ]] || fail "Maintainer '$(field Maintainer)' has no address"
# The project's own address, not a placeholder of the reserved domains.
[[ $(field Maintainer) == 'Quarvel developers <quarvel@quarvel.org>' ]] ||
    fail "Maintainer is '$(field Maintainer)', not the project's own address"
# What the program does, told: deep zoom, the wheel and moving about.
description=$(field Description | tr -s '[:space:]' ' ' | tr '[:upper:]' '[:lower:]')
for word in "deep-zoom engine" "mouse wheel" pan "back and forward"; do
    [[ $description == *"$word"* ]] || fail "the Description does not mention '$word': $description"
done
depends=$(field Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ ,$depends, == *[\ ,]$library[\ ,]* ]] || fail "Depends lacks $library: $depends"
done
# apt resolves every dependency, as `apt-get install ./quarvel_*.deb` would.
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get cannot install $deb"; }
# Everything goes under /usr, nothing in /etc or /opt.
outside=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -vE '^\./(usr/.*)?$' || true)
[[ -z $outside ]] || fail "files outside /usr: $outside"

dpkg -x "$deb" "$work/root"
check_installed "$work/root/usr" "$version" "$built" "$work/pictures"
# One maintainer: the package's field is the copyright file's contact.
[[ $(copyright_contact "$work/root/usr/share/doc/quarvel/copyright") == "$(field Maintainer)" ]] ||
    fail "the copyright file's contact is not the Maintainer '$(field Maintainer)'"
echo "package: $deb, $(stat -c %s "$deb") bytes; Depends: $depends"
