#!/usr/bin/env python3
"""Tests of scripts/check-alone.py on small trees of their own, compiled by
the system's C++ compiler: a source that compiles only beside a neighbour
that includes what it lacks, the record of what passed, and what brings a
source back to the compiler."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-alone.py")
COMPILER = shutil.which("c++") or shutil.which("g++") or shutil.which("clang++")

FILES = {
    "core/MShape.h": "#pragma once\nclass MShape { public: int Corners() const { return 4; } };\n",
    "core/MShapeFwd.h": "#pragma once\nclass MShape;\n",
    "core/MCount.h": "#pragma once\nint Count();\n",
    # Includes the whole class.
    "core/MShape.cpp": '#include "core/MShape.h"\nint Square() { return MShape().Corners(); }\n',
    # Sees the class only declared: it compiles after core/MShape.cpp in one
    # batch, and never alone. The compiler quotes the line, bytes that are
    # not UTF-8 with it.
    "gui/MPainter.cpp": '#include "core/MShapeFwd.h"\nint Paint(const MShape& s) { return s.Corners(); }  // \xc1\n',
    "gui/MCounter.cpp": '#include "core/MCount.h"\nint Count() { return 1; }\n',
}


@unittest.skipUnless(COMPILER, "no C++ compiler")
class CheckAloneTest(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp()
        self.build = os.path.join(self.tree, "build")
        os.makedirs(self.build)
        self.record = os.path.join(self.tree, "record.txt")
        for name, text in FILES.items():
            self.write(name, text)

    def tearDown(self):
        shutil.rmtree(self.tree)

    def write(self, name, text):
        path = os.path.join(self.tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(text.encode("latin-1"))

    def commands(self, sources, generated=None):
        entries = []
        for source in sources:
            output = os.path.join("objects", source + ".o")
            command = f"{COMPILER} -I{self.tree} -std=c++17 -o {output} -c {os.path.join(self.tree, source)}"
            entries.append({"directory": self.build, "command": command, "file": os.path.join(self.tree, source)})
        if generated:
            entries.append({"directory": self.build, "file": os.path.join(self.build, generated),
                            "command": f"{COMPILER} -c {generated}"})
        with open(os.path.join(self.build, "compile_commands.json"), "w") as file:
            json.dump(entries, file)

    def run_check(self, *options):
        result = subprocess.run([sys.executable, SCRIPT, self.build, "--source", self.tree, "--record", self.record,
                                 *options], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def recorded(self):
        with open(self.record) as file:
            return sorted(line.split()[1] for line in file)

    def test_a_source_that_compiles_only_in_a_batch_fails_and_is_named(self):
        # The batch a unity build makes of the two compiles.
        self.write("batch.cpp", '#include "core/MShape.cpp"\n#include "gui/MPainter.cpp"\n')
        batch = subprocess.run([COMPILER, f"-I{self.tree}", "-std=c++17", "-fsyntax-only",
                                os.path.join(self.tree, "batch.cpp")], capture_output=True, text=True)
        self.assertEqual(batch.returncode, 0, batch.stderr)

        self.commands(["core/MShape.cpp", "gui/MPainter.cpp", "gui/MCounter.cpp"])
        status, output = self.run_check()
        self.assertEqual(status, 1, output)
        self.assertIn("gui/MPainter.cpp does not compile on its own", output)
        self.assertIn("MShape", output)
        self.assertNotIn("core/MShape.cpp does not", output)
        # What passed is recorded; what failed is not.
        self.assertEqual(self.recorded(), ["core/MShape.cpp", "gui/MCounter.cpp"])

    def test_only_sources_whose_text_headers_or_command_changed_are_compiled_again(self):
        self.commands(["core/MShape.cpp", "gui/MCounter.cpp"])
        status, output = self.run_check()
        self.assertEqual(status, 0, output)
        self.assertIn("2 compiled alone", output)

        cases = [
            ("nothing changed", lambda: None, "0 compiled alone"),
            # A header one source reaches: that source only.
            ("a header changed", lambda: self.write("core/MCount.h", "#pragma once\nint Count();\n// now\n"),
             "1 compiled alone"),
            ("a source changed", lambda: self.write("core/MShape.cpp", FILES["core/MShape.cpp"] + "// now\n"),
             "1 compiled alone"),
            ("the command changed", lambda: self.rewrite_commands("-std=c++17", "-std=c++20"), "2 compiled alone"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                change()
                status, output = self.run_check()
                self.assertEqual(status, 0, output)
                self.assertIn(expected, output)

        # A header that loses what a source needs brings the source back, and fails it.
        self.write("core/MShape.h", '#pragma once\n#include "core/MShapeFwd.h"\n')
        status, output = self.run_check()
        self.assertEqual(status, 1, output)
        self.assertIn("core/MShape.cpp does not compile on its own", output)

    def rewrite_commands(self, old, new):
        path = os.path.join(self.build, "compile_commands.json")
        with open(path) as file:
            text = file.read()
        with open(path, "w") as file:
            file.write(text.replace(old, new))

    def test_all_compiles_every_source_whatever_the_record_says(self):
        self.commands(["core/MShape.cpp", "gui/MCounter.cpp"])
        self.assertEqual(self.run_check()[0], 0)
        status, output = self.run_check("--all")
        self.assertEqual(status, 0, output)
        self.assertIn("2 compiled alone", output)

    def test_a_build_that_hides_includes_is_refused(self):
        cases = [
            ("CMakeFiles/x.dir/Unity/unity_0_cxx.cxx", "configure it without KESTRUNE_UNITY"),
            ("CMakeFiles/x.dir/cmake_pch.hxx.cxx", "CMAKE_DISABLE_PRECOMPILE_HEADERS=ON"),
        ]
        for generated, expected in cases:
            with self.subTest(generated):
                self.commands(["core/MShape.cpp"], generated)
                status, output = self.run_check()
                self.assertNotEqual(status, 0)
                self.assertIn(expected, output)

if __name__ == "__main__":
    unittest.main()
