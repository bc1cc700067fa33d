#!/usr/bin/env python3
"""Checks the project's includes against its layers (scripts/layers.txt).

    check-layers.py [--root DIR] [--table FILE] [--stamp FILE]
        every #include in each layer's folder crosses only an allowed edge;
        exit 1 naming each one that does not.
    check-layers.py --contributing CONTRIBUTING.md
        the "May use" column of its layout table is the table's, row for row.
    check-layers.py --markdown
        prints each layer's "May use" cell as CONTRIBUTING.md shows it.
"""

import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".cpp"}
# Libraries whose headers are recognised, and how they are included.
LIBRARIES = {
    "Qt": re.compile(r"Q[A-Za-z]*$|Qt[A-Za-z]*/"),
    "MPFR": re.compile(r"mpfr\.h$"),
    "zlib": re.compile(r"zlib\.h$"),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Layer:
    def __init__(self, folder, line):
        self.folder = folder
        self.line = line
        self.uses = {}  # folder -> set of headers, or None for any
        self.order = []  # the uses as written
        self.libraries = []

    def allows(self, folder, header):
        if folder == self.folder:
            return True
        if folder not in self.uses:
            return False
        headers = self.uses[folder]
        return headers is None or header in headers

    def allows_library(self, name):
        return any(lib == name or lib.startswith(name + " ") for lib in self.libraries)


def read_table(path):
    """The layers in their order, bottom first; raises ValueError on a bad line."""
    layers = {}
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        text = raw.split("#", 1)[0].strip()
        if not text:
            continue
        folder, colon, rest = text.partition(":")
        folder = folder.strip()
        if not colon or not folder or folder in layers:
            raise ValueError(f"{path}:{number}: expected a new 'folder: uses', got {raw!r}")
        layer = Layer(folder, number)
        for item in (part.strip() for part in rest.split(",")):
            if not item:
                continue
            match = re.fullmatch(r"([a-z][a-z/]*)\s*(?:\(([^)]*)\))?", item)
            if match and match.group(1) in layers:
                used = match.group(1)
                headers = match.group(2)
                layer.uses[used] = set(headers.split()) if headers else None
                layer.order.append(used)
            elif match and not any(item.startswith(lib) for lib in LIBRARIES):
                # A folder not listed above: an edge upwards, or a cycle.
                raise ValueError(f"{path}:{number}: {folder} uses {item}, which is not a "
                                 "layer listed below it (bottom first)")
            elif any(item == lib or item.startswith(lib + " ") for lib in LIBRARIES):
                layer.libraries.append(item)
            else:
                raise ValueError(f"{path}:{number}: {item!r} is neither a layer nor a library")
        layers[folder] = layer
    return layers


def layer_of(relative, layers):
    """The layer a file or an included path belongs to: its folder, or None."""
    folder = str(pathlib.PurePosixPath(relative).parent)
    return folder if folder in layers else None


def check_includes(root, layers):
    problems = []
    for layer in layers.values():
        folder = root / layer.folder
        if not folder.is_dir():
            problems.append(f"{layer.folder}/: the table names a layer that is not there")
            continue
        for path in sorted(folder.iterdir()):
            if path.suffix not in SOURCE_SUFFIXES:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                where = f"{path.relative_to(root)}:{number}"
                if kind == '"':
                    used = layer_of(name, layers)
                    if "/" not in name or used is None:
                        problems.append(f"{where}: includes \"{name}\", which is no layer's "
                                        "header (write it from the top folder)")
                    elif not layer.allows(used, pathlib.PurePosixPath(name).name):
                        seam = layer.uses.get(used)
                        why = (f"it may use {used} only through " + ", ".join(sorted(seam))
                               if seam else f"{used} is not among what it may use")
                        problems.append(f"{where}: {layer.folder} may not include \"{name}\" "
                                        f"({why})")
                    continue
                for library, pattern in LIBRARIES.items():
                    if pattern.match(name) and not layer.allows_library(library):
                        problems.append(f"{where}: {layer.folder} may not include <{name}> "
                                        f"({library} is not among what it may use)")
    return problems


def markdown_cell(layer):
    parts = []
    for used in layer.order:
        headers = layer.uses[used]
        text = f"`{used}/`"
        if headers:
            text += " (" + ", ".join(f"`{h}`" for h in sorted(headers)) + ")"
        parts.append(text)
    parts.extend(layer.libraries)
    return ", ".join(parts) if parts else "the standard library"


def check_contributing(path, layers):
    """CONTRIBUTING.md's layout table against the layers, row for row."""
    rows = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) == 3 and re.fullmatch(r"`[a-z/]+/`", cells[0]):
            rows[cells[0].strip("`").rstrip("/")] = cells[2]
    problems = []
    for folder, layer in layers.items():
        if folder not in rows:
            problems.append(f"{path}: the layout table has no row for `{folder}/`")
        elif rows[folder] != markdown_cell(layer):
            problems.append(f"{path}: `{folder}/` may use {rows[folder]!r} there, but "
                            f"{markdown_cell(layer)!r} by the table of layers")
    problems += [f"{path}: `{folder}/` is in the layout table but is no layer"
                 for folder in rows if folder not in layers]
    return problems


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path, default=here.parent)
    parser.add_argument("--table", type=pathlib.Path, default=here / "layers.txt")
    parser.add_argument("--contributing", type=pathlib.Path)
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("--stamp", type=pathlib.Path, help="touched when the check passes")
    args = parser.parse_args()
    try:
        layers = read_table(args.table)
    except ValueError as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 1
    if args.markdown:
        for folder, layer in layers.items():
            print(f"| `{folder}/` | {markdown_cell(layer)} |")
        return 0
    if args.contributing:
        problems = check_contributing(args.contributing, layers)
    else:
        problems = check_includes(args.root.resolve(), layers)
    for problem in problems:
        print(f"check-layers: {problem}", file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} across the layers of {args.table}", file=sys.stderr)
        return 1
    if args.stamp:
        args.stamp.touch()
    return 0


if __name__ == "__main__":
    sys.exit(main())
