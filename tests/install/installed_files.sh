# Checks of an installed Quarvel, shared by the install and the package
# checks (sourced, not run). The installed tree must hold what a Debian
# desktop looks for, each file valid by its own tool, and the installed
# program must answer on the command line without any display.

fail() {
    echo "FAIL: $*" >&2
    [[ -n ${listing:-} && -d $listing ]] && find "$listing" -type f >&2
    exit 1
}

# Reads the checks' arguments BUILD_DIR WORK_DIR VERSION BUILT_BINARY into
# build, work, version and built, and empties the work folder.
start_check() {
    (($# == 4)) || fail "usage: $(basename "$0") BUILD_DIR WORK_DIR VERSION BUILT_BINARY"
    build=$1
    work=$2
    version=$3
    built=$4
    rm -rf "$work"
    mkdir -p "$work/pictures"
}

# Runs the program with no display server to be found, nor a runtime folder.
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "$@"; }

# The Upstream-Contact of a copyright file.
copyright_contact() { sed -n 's/^Upstream-Contact: //p' "$1"; }

# check_copyright FILE: the format of
# https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/ as far
# as a reader of it relies on: paragraphs of "Field: value" lines and
# continuation lines, the header first.
check_copyright() {
    local file=$1 report
    report=$(python3 - "$file" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
paragraphs = [p for p in re.split(r"\n\s*\n", text.strip("\n")) if p.strip()]
parsed = []
for p in paragraphs:
    fields, last = {}, None
    for line in p.split("\n"):
        if line[:1] in (" ", "\t") and last:
            fields[last] += "\n" + line.strip()
        elif re.match(r"^[A-Za-z][A-Za-z0-9-]*:", line):
            last, value = line.split(":", 1)
            if last in fields:
                sys.exit(f"the field {last} twice in a paragraph")
            fields[last] = value.strip()
        else:
            sys.exit(f"not a field or a continuation: {line!r}")
    parsed.append(fields)
header = parsed[0]
if header.get("Format") != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
    sys.exit(f"the first paragraph's Format is {header.get('Format')!r}")
for field in ("Upstream-Name", "Upstream-Contact"):
    if not header.get(field):
        sys.exit(f"the header has no {field}")
files = [p for p in parsed[1:] if "Files" in p]
texts = {p["License"].split("\n")[0]: p["License"] for p in parsed[1:] if "Files" not in p}
if not files or files[0]["Files"] != "*":
    sys.exit("no Files: * paragraph first")
for p in files:
    if not p.get("Copyright") or not p.get("License"):
        sys.exit(f"the Files paragraph {p['Files']!r} lacks Copyright or License")
    name = p["License"].split("\n")[0]
    if "\n" not in p["License"] and "\n" not in texts.get(name, ""):
        sys.exit(f"the licence {name!r} has no text")
if "GPL-3+" not in texts or "either version 3 of the License, or" not in texts["GPL-3+"]:
    sys.exit("the licence is not GPL-3+ (GPL-3.0-or-later)")
PY
) || fail "$file is not a copyright file of Debian's format: $report"
}

# check_installed PREFIX VERSION BUILT_BINARY SCRATCH
#   PREFIX        the installed tree's prefix (holds bin/ and share/)
#   VERSION       the version the build was configured with
#   BUILT_BINARY  the program in the build tree, whose render the installed
#                 one must match
#   SCRATCH       an empty folder for the pictures
check_installed() {
    local prefix=$1 version=$2 built=$3 scratch=$4
    listing=$prefix
    local binary=$prefix/bin/quarvel
    [[ -x $binary ]] || fail "no executable $binary"

    # The AppStream id names the metainfo file and the desktop entry.
    local metainfo_files=("$prefix"/share/metainfo/*.metainfo.xml)
    ((${#metainfo_files[@]} == 1)) && [[ -f ${metainfo_files[0]} ]] ||
        fail "not one metainfo file in $prefix/share/metainfo"
    local metainfo=${metainfo_files[0]}
    local id launchable
    id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [[ $(basename "$metainfo") == "$id.metainfo.xml" ]] || fail "$metainfo is not named by its id '$id'"
    [[ $launchable == "$id.desktop" ]] || fail "the launchable '$launchable' is not '$id.desktop'"
    # Validates the metainfo and that its desktop entry is installed.
    local report
    report=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) ||
        fail "appstreamcli rejects $metainfo: $report"

    local entry=$prefix/share/applications/$launchable
    [[ -f $entry ]] || fail "no desktop entry $entry"
    desktop-file-validate "$entry" || fail "$entry does not validate"
    # The entry starts the installed program and names the installed icon.
    value() { sed -n "s/^$1=//p" "$entry"; }
    [[ $(value Type) == Application ]] || fail "Type is not Application"
    local exec_name icon icon_file
    exec_name=$(value Exec | cut -d' ' -f1)
    [[ $exec_name == "$(basename "$binary")" ]] || fail "Exec=$exec_name is not the installed binary"
    icon=$(value Icon)
    icon_file=$prefix/share/icons/hicolor/scalable/apps/$icon.svg
    [[ -f $icon_file ]] || fail "no icon $icon_file for Icon=$icon"
    grep -q '<svg' "$icon_file" || fail "$icon_file is no SVG"

    local help
    help=$(no_display "$binary" --help) || fail "$binary --help failed"
    [[ $help == "Usage: quarvel"* ]] || fail "--help does not start with the usage: ${help%%$'\n'*}"
    local printed
    printed=$(no_display "$binary" --version) || fail "$binary --version failed"
    [[ $printed == "quarvel $version" ]] || fail "--version printed '$printed', not 'quarvel $version'"

    # The manual page: compressed, free of formatter warnings, with its
    # sections and every option that --help lists.
    local page=$prefix/share/man/man1/quarvel.1.gz
    [[ -f $page ]] || fail "no manual page $page"
    gzip -t "$page" || fail "$page is not gzip data"
    local warnings text
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1) || fail "groff cannot format $page"
    [[ -z $warnings ]] || fail "groff warns about $page: $warnings"
    text=$(zcat "$page" | groff -man -Tascii -P-cbou 2>/dev/null)
    local section option
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "KEYS AND MOUSE" FILES EXAMPLES; do
        grep -qx "$section" <<<"$text" || fail "$page has no section $section"
    done
    grep -q "Quarvel $version" <<<"$text" || fail "$page does not name version $version"
    local options
    options=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$text")
    for option in $(grep -oE -- '(^|[[:space:],[])--?[a-z]+(-[a-z]+)*' <<<"$help" | tr -d ' ,[' | sort -u); do
        grep -qE -- "(^|[^-a-z])$option([^-a-z]|\$)" <<<"$options" ||
            fail "the OPTIONS of $page do not describe $option, which --help lists"
    done

    # The licence, in Debian's machine-readable copyright format: the
    # header paragraph, every Files paragraph with its copyright and a
    # licence whose text stands in a paragraph of its own.
    local copyright=$prefix/share/doc/quarvel/copyright
    [[ -f $copyright ]] || fail "no copyright file $copyright"
    check_copyright "$copyright"

    # The installed program renders, with no display and nothing said on
    # stderr, the same picture as the program in the build tree.
    local picture=$scratch/installed.png reference=$scratch/built.png said
    local arguments=(--size 32x24 --region -2 1 -1.2 1.2 --steps 24 --iterations 50)
    said=$(no_display "$binary" --render "$picture" "${arguments[@]}" 2>&1 >/dev/null) ||
        fail "$binary --render failed: $said"
    [[ -z $said ]] || fail "$binary --render wrote on stderr: $said"
    no_display "$built" --render "$reference" "${arguments[@]}" || fail "$built --render failed"
    [[ $(od -An -tx1 -N8 "$picture" | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$picture is no PNG"
    # The width and height, big-endian, at bytes 16 to 23 of the header.
    [[ $(od -An -tx1 -j16 -N8 "$picture" | tr -d ' \n') == 0000002000000018 ]] ||
        fail "$picture is not 32 x 24 pixels"
    cmp -s "$picture" "$reference" || fail "the installed program's render differs from the built one's"
    echo "installed: $binary, $entry, $icon_file, $page, $metainfo"
}
