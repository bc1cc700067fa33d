#!/usr/bin/env python3
"""The layer check (scripts/check-layers.py) on small trees made here: each
forbidden edge it must refuse, named by file and line, and the edges it must
let through; and the table rules (bottom first, no cycle)."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

TABLE = """\
# a comment
low:
low/sub:  low
mid:      low (Seam.h), MPFR
high:     mid, low/sub, low, Qt Core
"""


def run(root, *arguments):
    return subprocess.run([sys.executable, CHECK, "--root", root, "--table", root / "layers.txt",
                           *arguments], capture_output=True, text=True)


class LayerCheck(unittest.TestCase):
    def tree(self, files, table=TABLE):
        root = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        (root / "layers.txt").write_text(table)
        for folder in ("low", "low/sub", "mid", "high"):
            (root / folder).mkdir(parents=True, exist_ok=True)
        for name, text in files.items():
            (root / name).write_text(text)
        return root

    def test_allowed_edges_pass(self):
        root = self.tree({
            "low/Seam.h": "#pragma once\n",
            "low/Inner.h": "#include <vector>\n",
            "low/sub/A.h": '#include "low/Inner.h"\n',
            "mid/B.cpp": '#include "mid/B.h"\n#include "low/Seam.h"\n#include <mpfr.h>\n',
            "high/C.cpp": '#include "mid/B.h"\n#include "low/sub/A.h"\n#include <QObject>\n',
        })
        result = run(root)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_each_forbidden_edge_is_named(self):
        # (file, text, the words its one problem must hold)
        cases = [
            ("low/A.h", '#include "mid/B.h"\n', ["low/A.h:1", "mid is not among"]),
            ("low/A.cpp", '\n#include "low/sub/A.h"\n', ["low/A.cpp:2", "low/sub is not"]),
            ("low/sub/A.h", '#include "high/C.h"\n', ["low/sub/A.h:1", "high"]),
            ("mid/B.h", '#include "low/Inner.h"\n', ["mid/B.h:1", "only through Seam.h"]),
            ("mid/B.cpp", '#include <QString>\n', ["mid/B.cpp:1", "<QString>", "Qt"]),
            ("low/A.h", '#include <QtCore/QObject>\n', ["low/A.h:1", "Qt"]),
            ("high/C.h", '#include <mpfr.h>\n', ["high/C.h:1", "MPFR"]),
            ("high/C.h", '#include "B.h"\n', ["high/C.h:1", "from the top folder"]),
            ("high/C.h", '#include "other/X.h"\n', ["high/C.h:1", "no layer"]),
        ]
        for name, text, words in cases:
            with self.subTest(name=name, text=text):
                result = run(self.tree({name: text}))
                self.assertEqual(result.returncode, 1)
                problems = [line for line in result.stderr.splitlines() if ": " + name in
                            line or line.startswith("check-layers: " + name)]
                self.assertEqual(len(problems), 1, result.stderr)
                for word in words:
                    self.assertIn(word, problems[0])

    def test_table_is_bottom_first(self):
        for table, words in [
            ("low: mid\nmid: low\n", "mid, which is not a layer listed below"),
            ("low:\nlow:\n", "expected a new"),
            ("low: low\n", "low, which is not a layer listed below"),
            ("low:\nmid: low, Gtk\n", "'Gtk' is neither"),
        ]:
            with self.subTest(table=table):
                result = run(self.tree({}, table))
                self.assertEqual(result.returncode, 1)
                self.assertIn(words, result.stderr)

    def test_contributing_table_must_match(self):
        root = self.tree({})
        good = ("| Folder | Holds | May use |\n|---|---|---|\n"
                "| `low/` | x | the standard library |\n"
                "| `low/sub/` | x | `low/` |\n"
                "| `mid/` | x | `low/` (`Seam.h`), MPFR |\n"
                "| `high/` | x | `mid/`, `low/sub/`, `low/`, Qt Core |\n")
        (root / "C.md").write_text(good)
        result = run(root, "--contributing", root / "C.md")
        self.assertEqual(result.returncode, 0, result.stderr)
        for wrong, words in [
            (good.replace("| `mid/`, `low/sub/`", "| `low/sub/`"), "`high/` may use"),
            (good.replace("| `low/sub/` | x | `low/` |\n", ""), "no row for `low/sub/`"),
            (good + "| `extra/` | x | `low/` |\n", "`extra/` is in the layout table"),
        ]:
            with self.subTest(wrong=words):
                (root / "C.md").write_text(wrong)
                result = run(root, "--contributing", root / "C.md")
                self.assertEqual(result.returncode, 1)
                self.assertIn(words, result.stderr)


if __name__ == "__main__":
    unittest.main()
