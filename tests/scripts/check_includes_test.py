#!/usr/bin/env python3
"""Tests of scripts/check-includes.py: small trees with a layer table and a
manifest of their own, one fault planted in each, and the real tree, with
its build's manifest, once as it is and once with an include planted in a
copy (KESTRUNE_BUILD_DIR names the build; without it those tests are
skipped)."""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-includes.py")
spec = importlib.util.spec_from_file_location("check_includes", SCRIPT)
check_includes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_includes)


def library(name, folder, public=(), private=(), header_only=False):
    """A manifest's lines for a library, as CMake writes them."""
    lines = [f"target\t{name}\t{'INTERFACE_LIBRARY' if header_only else 'STATIC_LIBRARY'}\t{folder}",
             f"library\t{name}"]
    if not header_only:
        lines += [f"link\t{name}\t{d}" for d in (*public, *private)]
        lines += [f"interface\t{name}\t$<LINK_ONLY:{d}>" for d in private]
    lines += [f"interface\t{name}\t{d}" for d in public]
    return lines


def executable(name, folder, sources, links):
    return ([f"target\t{name}\tEXECUTABLE\t{folder}"] + [f"source\t{name}\t{s}" for s in sources]
            + [f"link\t{name}\t{d}" for d in links])


# The small trees' layers: two sibling libraries in "formats", which keep
# apart, and two in "platform", which may use each other.
TABLE = """
platform   platform         -          siblings  # stand-ins
core       core             platform
io         io               core
plugin     plugin           io
formats    formats          plugin               # one adapter per format
tools      tools            *          top
tests      tests            *,tools    top,links-any
"""


# A tree that follows every rule: each layer includes the one below, the
# headers' includes are PUBLIC, a .cpp's include PRIVATE.
FILES = {
    "platform/system/Lock.h": "#pragma once\n",
    "platform/system/Lock.cpp": '#include "platform/system/Lock.h"\n',
    "core/MString.h": "#pragma once\n#include <string>\n",
    "core/MString.cpp": '#include "core/MString.h"\n#include "platform/system/Lock.h"\n',
    "io/MStream.h": '#pragma once\n#include "core/MString.h"\n',
    "io/MStream.cpp": '#include "io/MStream.h"\n',
    "plugin/MPlugin.h": '#pragma once\n#include "io/MStream.h"\n',
    "plugin/MPlugin.cpp": '#include "plugin/MPlugin.h"\n#include "core/MString.h"\n',
    "platform/files/File.h": '#pragma once\n#include "platform/system/Lock.h"\n',
    "formats/vst2/Vst2.cpp": '#include "plugin/MPlugin.h"\n',
    "formats/vst3/Vst3.h": '#pragma once\n',
    "formats/vst3/Vst3.cpp": '#include "formats/vst3/Vst3.h"\n#include "plugin/MPlugin.h"\n',
    "tools/wav/MWave.h": "#pragma once\n",
    "tools/wav/MWave.cpp": '#include "tools/wav/MWave.h"\n#include "core/MString.h"\n',
    "tests/support/Helper.h": '#pragma once\n#include "plugin/MPlugin.h"\n',
    "tests/plugin/MPlugin_test.cpp": '#include "tests/support/Helper.h"\n#include "gtest/gtest.h"\n',
}
MANIFEST = {
    "platform_system": library("platform_system", "platform/system"),
    "core": library("core", "core", private=["platform_system", "Threads::Threads"]),
    "io": library("io", "io", public=["core"]),
    "plugin": library("plugin", "plugin", public=["io"]),
    "platform_files": library("platform_files", "platform/files", public=["platform_system"], header_only=True),
    "format_vst2": library("format_vst2", "formats/vst2", private=["plugin"]),
    "format_vst3": library("format_vst3", "formats/vst3", private=["plugin"]),
    "tools_wav": library("tools_wav", "tools/wav", private=["core"]),
    "plugin_tests": executable("plugin_tests", "tests/plugin", ["tests/plugin/MPlugin_test.cpp"],
                               ["plugin", "GTest::gtest"]),
}
SOURCES = {"platform_system": ["platform/system/Lock.cpp"], "core": ["core/MString.cpp"], "io": ["io/MStream.cpp"],
           "plugin": ["plugin/MPlugin.cpp"], "tools_wav": ["tools/wav/MWave.cpp"],
           "format_vst2": ["formats/vst2/Vst2.cpp"], "format_vst3": ["formats/vst3/Vst3.cpp"]}


def faults_of(files, manifest, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write(text)
        lines = []
        for name, entries in manifest.items():
            lines += entries + [f"source\t{name}\t{s}" for s in SOURCES.get(name, [])]
        with open(os.path.join(root, "manifest.tsv"), "w") as out:
            out.write("\n".join(lines) + "\n")
        return check_includes.check(root, check_includes.Manifest(os.path.join(root, "manifest.tsv")),
                                    check_includes.Layers(check_includes.parse_layers(table)))


class SmallTrees(unittest.TestCase):
    def test_a_tree_that_follows_the_rules_passes(self):
        self.assertEqual(faults_of(FILES, MANIFEST), [])

    def test_each_planted_fault_is_named(self):
        class Case:
            def __init__(self, what, expected, files=None, manifest=None):
                self.what, self.expected = what, expected
                self.files, self.manifest = dict(FILES, **(files or {})), dict(MANIFEST, **(manifest or {}))

        cases = [
            Case("an upward include", "core/MString.cpp:3: includes plugin/MPlugin.h, a higher layer "
                 "(core may not include plugin)",
                 files={"core/MString.cpp": FILES["core/MString.cpp"] + '#include "plugin/MPlugin.h"\n'}),
            Case("an include of a library the target does not link",
                 "tools/wav/MWave.cpp:3: includes io/MStream.h, but tools_wav does not depend on io",
                 files={"tools/wav/MWave.cpp": FILES["tools/wav/MWave.cpp"] + '#include "io/MStream.h"\n'}),
            Case("an include of a dependency's PRIVATE dependency",
                 "tools/wav/MWave.cpp:3: includes platform/system/Lock.h, but tools_wav does not depend on "
                 "platform_system",
                 files={"tools/wav/MWave.cpp": FILES["tools/wav/MWave.cpp"] + '#include "platform/system/Lock.h"\n'}),
            Case("a header including a PRIVATE dependency",
                 "io/MStream.h:2: includes core/MString.h, so io must depend on core PUBLIC",
                 manifest={"io": library("io", "io", private=["core"])}),
            Case("a PUBLIC dependency no header includes",
                 "tools/wav/CMakeLists.txt: no header of tools_wav includes core: make it PRIVATE",
                 manifest={"tools_wav": library("tools_wav", "tools/wav", public=["core"])}),
            Case("a linked library no file includes",
                 "tools/wav/CMakeLists.txt: tools_wav links io, which none of its files includes",
                 manifest={"tools_wav": library("tools_wav", "tools/wav", private=["core", "io"])}),
            Case("a library depending on a higher layer",
                 "io/CMakeLists.txt: io depends on plugin, a higher layer",
                 manifest={"io": library("io", "io", public=["core"], private=["plugin"])}),
            Case("an include of a sibling library of the same layer",
                 "formats/vst2/Vst2.cpp:2: includes formats/vst3/Vst3.h, a sibling library (format_vst2 may not "
                 "include format_vst3: the layer formats keeps its libraries apart)",
                 files={"formats/vst2/Vst2.cpp": FILES["formats/vst2/Vst2.cpp"] + '#include "formats/vst3/Vst3.h"\n'},
                 manifest={"format_vst2": library("format_vst2", "formats/vst2", private=["plugin", "format_vst3"])}),
            Case("an include of a sub-folder that builds into a library the target does not link",
                 "tools/wav/MWave.cpp:3: includes io/detail/MBlock.h, but tools_wav does not depend on io",
                 files={"io/detail/MBlock.h": "#pragma once\n",
                        "tools/wav/MWave.cpp": FILES["tools/wav/MWave.cpp"] + '#include "io/detail/MBlock.h"\n'}),
            Case("a folder without a layer",
                 "gadgets/Thing.cpp: the folder gadgets has no layer: add it to cmake/layers.txt",
                 files={"gadgets/Thing.cpp": '#include "core/MString.h"\n'}),
            Case("a test support header including what its includer does not link",
                 "tests/support/Helper.h:2: includes plugin/MPlugin.h, but plugin_tests does not depend on plugin",
                 manifest={"plugin_tests": executable("plugin_tests", "tests/plugin",
                                                      ["tests/plugin/MPlugin_test.cpp"], ["io"])}),
        ]
        for case in cases:
            with self.subTest(case.what):
                faults = faults_of(case.files, case.manifest)
                self.assertTrue(any(fault.startswith(case.expected) for fault in faults),
                                f"expected {case.expected!r} among {faults}")

    def test_siblings_of_a_layer_marked_siblings_may_include_each_other(self):
        # platform/files includes platform/system in the tree that passes;
        # the same include between the formats is a fault (above).
        self.assertEqual(faults_of(FILES, MANIFEST), [])
        self.assertTrue(any("platform_files may not include platform_system" in f
                            for f in faults_of(FILES, MANIFEST, TABLE.replace("siblings", "        "))))

    def test_a_bad_table_is_refused_with_its_row(self):
        cases = [
            ("core core -\nio io core,nothing\n", "2: io sits on nothing, which is not a layer above this row"),
            ("io io core\ncore core -\n", "1: io sits on core, which is not a layer above this row"),
            ("core core\n", "1: a row is: layer folders on [flags]"),
            ("core core - sideways\n", "1: unknown flag sideways"),
            ("core core -\ncore io core\n", "2: the layer core is there twice"),
        ]
        for text, expected in cases:
            with self.subTest(text):
                with self.assertRaises(ValueError) as raised:
                    check_includes.parse_layers(text, "table")
                self.assertEqual(str(raised.exception), "table:" + expected)

    def test_includes_in_comments_and_outside_the_tree_are_left_alone(self):
        files = dict(FILES)
        files["core/MString.cpp"] += ('// #include "plugin/MPlugin.h"\n/* an old form:\n#include "plugin/MPlugin.h"\n*/\n'
                                      '#include "gtest/gtest.h"\n#include <plugin/MPlugin.h>\n')
        self.assertEqual(faults_of(files, MANIFEST), [])

    def test_a_header_only_library_passes_its_dependencies_on(self):
        files = dict(FILES)
        del files["io/MStream.cpp"]
        manifest = dict(MANIFEST, io=library("io", "io", public=["core"], header_only=True))
        self.assertEqual(faults_of(files, manifest), [])
        files["plugin/MPlugin.cpp"] += '#include "platform/system/Lock.h"\n'
        self.assertTrue(any("plugin does not depend on platform_system" in f for f in faults_of(files, manifest)))

    def test_tests_may_reach_every_layer_and_libraries_no_test_folder(self):
        files = dict(FILES)
        files["tests/plugin/MPlugin_test.cpp"] += '#include "tools/wav/MWave.h"\n'
        manifest = dict(MANIFEST, plugin_tests=executable("plugin_tests", "tests/plugin",
                                                          ["tests/plugin/MPlugin_test.cpp"], ["plugin", "tools_wav"]))
        self.assertEqual(faults_of(files, manifest), [])
        files["plugin/MPlugin.cpp"] += '#include "tests/support/Helper.h"\n'
        self.assertTrue(any("a higher layer (plugin may not include tests)" in f for f in faults_of(files, manifest)))


class TheOneTable(unittest.TestCase):
    def test_the_architecture_document_shows_the_table_as_it_is(self):
        with open(os.path.join(ROOT, "docs", "architecture.md")) as document:
            text = document.read()
        shown = check_includes.table_markdown(check_includes.read_layers(ROOT))
        self.assertTrue(shown in text, "docs/architecture.md: paste `scripts/check-includes.py --table` in")

    def test_every_library_folder_of_the_tree_has_a_layer(self):
        layers = check_includes.Layers(check_includes.read_layers(ROOT))
        for directory, _, names in os.walk(ROOT):
            if "CMakeLists.txt" in names and directory != ROOT:
                folder = os.path.relpath(directory, ROOT)
                if not os.path.exists(os.path.join(ROOT, folder.split(os.sep)[0], "CMakeLists.txt")):
                    continue
                if os.path.exists(os.path.join(directory, "CMakeCache.txt")) or "/." in directory:
                    continue
                with self.subTest(folder):
                    self.assertIsNotNone(layers.of(folder))


@unittest.skipUnless(os.environ.get("KESTRUNE_BUILD_DIR"), "KESTRUNE_BUILD_DIR names no configured build")
class RealTree(unittest.TestCase):
    """The real tree and its build's manifest, copied so that a planted
    include never touches the working files."""

    @classmethod
    def setUpClass(cls):
        cls.build = os.environ["KESTRUNE_BUILD_DIR"]
        cls.copy = tempfile.mkdtemp()
        for path in check_includes.scan_tree(ROOT):
            os.makedirs(os.path.join(cls.copy, os.path.dirname(path)), exist_ok=True)
            shutil.copy(os.path.join(ROOT, path), os.path.join(cls.copy, path))
        os.makedirs(os.path.join(cls.copy, "cmake"), exist_ok=True)
        shutil.copy(os.path.join(ROOT, check_includes.LAYERS_FILE), os.path.join(cls.copy, check_includes.LAYERS_FILE))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.copy)

    def run_check(self):
        return subprocess.run([sys.executable, SCRIPT, self.build, "--source", self.copy],
                              capture_output=True, text=True)

    def plant(self, folder, include_from):
        source = sorted(f for f in os.listdir(os.path.join(self.copy, folder)) if f.endswith(".cpp"))[0]
        header = sorted(f for f in os.listdir(os.path.join(self.copy, include_from)) if f.endswith(".h"))[0]
        path = os.path.join(self.copy, folder, source)
        with open(path) as original:
            text = original.read()

        def restore():
            with open(path, "w") as out:
                out.write(text)
        self.addCleanup(restore)
        with open(path, "a") as out:
            out.write(f'#include "{include_from}/{header}"\n')
        return f"{folder}/{source}", f"{include_from}/{header}"

    def test_the_tree_as_it_is_passes(self):
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_planted_upward_include_fails(self):
        source, header = self.plant("core", "plugin")
        result = self.run_check()
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"{source}:", result.stdout)
        self.assertIn(f"includes {header}, a higher layer (core may not include plugin)", result.stdout)

    def test_a_planted_sibling_include_fails(self):
        source, header = self.plant("formats/vst2", "formats/vst3")
        result = self.run_check()
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"{source}:", result.stdout)
        self.assertIn(f"includes {header}, a sibling library (format_vst2 may not include format_vst3", result.stdout)

    def test_a_planted_undeclared_include_fails(self):
        source, header = self.plant("tools/wav", "io")
        result = self.run_check()
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"includes {header}, but tools_wav does not depend on io", result.stdout)


if __name__ == "__main__":
    unittest.main()
