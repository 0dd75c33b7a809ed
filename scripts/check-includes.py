#!/usr/bin/env python3
"""Checks that the includes follow the architecture and the CMake files.

    scripts/check-includes.py BUILD_DIR [--source DIR]
    scripts/check-includes.py --table       (the layer table as Markdown)

BUILD_DIR is a configured build folder: CMake writes kestrune-targets.tsv
there (cmake/KestruneTargets.cmake), every target with its folder, its
sources and its dependencies. The source tree defaults to the one this
script lives in. Exits 1 and names each fault when:

- a file includes a higher layer than its own (the layers are the table in
  cmake/layers.txt), or a sibling library: another library of its own layer,
  unless the layer is marked "siblings";
- a file includes a library folder its target cannot see. A target sees its
  own folder, each library it links (PUBLIC or PRIVATE), and what those
  libraries pass on through their PUBLIC (or INTERFACE) dependencies, as
  CMake passes on usage requirements; a PRIVATE dependency of a dependency
  is not seen;
- a library's header includes a folder that the library does not pass on to
  its users (the dependency must be PUBLIC), or a PUBLIC dependency is
  included by none of its headers (it must be PRIVATE);
- a target links a library that none of its files includes (except the
  layers marked "links-any");
- a library depends on a library of a higher layer;
- a folder with sources has no layer.

A header sits in the library of its folder. A header outside every library
folder (test support) is checked for each target that includes it. Includes
are followed relative to the including file, then from the repository root;
the ones found in neither place (system headers) are left alone.
"""
import argparse
import functools
import os
import re
import sys
from collections import defaultdict

# The layer table (cmake/layers.txt): each layer's folders, the layers it
# sits on and its flags. See that file for its form.
LAYERS_FILE = os.path.join("cmake", "layers.txt")
FLAGS = {"top", "links-any", "siblings"}


def parse_layers(text, name="layers"):
    """The table as a dict, in its order: layer -> folders, on, flags, why."""
    table = {}
    for number, line in enumerate(text.splitlines(), 1):
        fields, _, why = line.partition("#")
        fields = fields.split()
        if not fields:
            continue
        if len(fields) not in (3, 4):
            raise ValueError(f"{name}:{number}: a row is: layer folders on [flags]")
        layer, folders, on = fields[:3]
        flags = set(fields[3].split(",")) if len(fields) == 4 else set()
        if flags - FLAGS:
            raise ValueError(f"{name}:{number}: unknown flag {sorted(flags - FLAGS)[0]}")
        if layer in table:
            raise ValueError(f"{name}:{number}: the layer {layer} is there twice")
        lower = [] if on == "-" else on.split(",")
        for one in lower:
            if one != "*" and one not in table and not flags & {"top"}:
                raise ValueError(f"{name}:{number}: {layer} sits on {one}, which is not a layer above this row")
        table[layer] = {"folders": folders.split(","), "on": lower, "flags": flags, "why": why.strip()}
    for layer, row in table.items():
        for one in row["on"]:
            if one != "*" and one not in table:
                raise ValueError(f"{name}: {layer} sits on {one}, which is no layer")
    return table


def read_layers(root):
    path = os.path.join(root, LAYERS_FILE)
    with open(path) as text:
        return parse_layers(text.read(), LAYERS_FILE)


def table_markdown(table):
    """The table as docs/architecture.md shows it."""
    lines = ["| layer | folders | sits on | why |", "|---|---|---|---|"]
    for layer, row in table.items():
        on = ", ".join("every layer" if one == "*" else one for one in row["on"]) or "—"
        folders = ", ".join(f"`{folder}`" for folder in row["folders"])
        lines.append(f"| {layer} | {folders} | {on} | {row['why']} |")
    return "\n".join(lines) + "\n"


SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".inl", ".c", ".cc", ".cpp", ".cxx")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
COMMENT = re.compile(r'/\*.*?\*/|//[^\n]*', re.S)


class Layers:
    def __init__(self, table):
        self.table = table
        self.prefixes = sorted(((folder, name) for name, layer in table.items() for folder in layer["folders"]),
                               key=lambda item: -len(item[0]))
        libraries = [name for name, layer in table.items() if "top" not in layer["flags"]]
        self.below = {}
        for name in table:
            seen, stack = set(), [name]
            while stack:
                for lower in table[stack.pop()]["on"]:
                    for one in (libraries if lower == "*" else [lower]):
                        if one not in seen:
                            seen.add(one)
                            stack.append(one)
            self.below[name] = seen - {name}

    def of(self, path):
        for folder, name in self.prefixes:
            if path == folder or path.startswith(folder + "/"):
                return name
        return None

    def may_include(self, layer, other):
        return layer == other or other in self.below[layer]

    def siblings_apart(self, layer):
        """Whether the libraries of this layer keep out of each other."""
        return "top" not in self.table[layer]["flags"] and "siblings" not in self.table[layer]["flags"]


class Manifest:
    def __init__(self, path):
        self.targets = {}  # name -> folder
        self.types = {}
        self.libraries = set()
        self.sources = defaultdict(list)
        self.links = defaultdict(set)
        self.interface = defaultdict(set)  # PUBLIC and INTERFACE dependencies
        with open(path) as lines:
            for line in lines:
                fields = line.rstrip("\n").split("\t")
                kind, name = fields[0], fields[1]
                if kind == "target":
                    self.types[name], self.targets[name] = fields[2], fields[3]
                elif kind == "library":
                    self.libraries.add(name)
                elif kind == "source":
                    self.sources[name].append(fields[2])
                elif kind in ("link", "interface"):
                    dependency = fields[2]
                    if dependency.startswith("::@") or dependency.startswith("$<LINK_ONLY:"):
                        continue  # CMake's directory markers; private links of static libraries
                    (self.links if kind == "link" else self.interface)[name].add(dependency)

    def project(self, names):
        return {name for name in names if name in self.libraries}

    def direct(self, target):
        return self.project(self.links[target] | self.interface[target])

    @functools.lru_cache(maxsize=None)
    def passed_on(self, library):
        """The library and what it passes on to its users."""
        seen, stack = {library}, [library]
        while stack:
            for dependency in self.project(self.interface[stack.pop()]):
                if dependency not in seen:
                    seen.add(dependency)
                    stack.append(dependency)
        return seen

    @functools.lru_cache(maxsize=None)
    def visible(self, target):
        seen = {target} if target in self.libraries else set()
        for dependency in self.direct(target):
            seen |= self.passed_on(dependency)
        return seen


def scan_tree(root):
    files = []
    for directory, folders, names in os.walk(root):
        # Build folders and hidden folders hold no sources of ours.
        folders[:] = sorted(f for f in folders if not f.startswith(".")
                            and not os.path.exists(os.path.join(directory, f, "CMakeCache.txt")))
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                files.append(os.path.relpath(os.path.join(directory, name), root))
    return files


def includes_of(root, path):
    with open(os.path.join(root, path), errors="replace") as source:
        text = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), source.read())
    found = []
    for match in INCLUDE.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        name = match.group(1)
        for candidate in (os.path.join(os.path.dirname(path), name), name):
            candidate = os.path.normpath(candidate)
            if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
                found.append((line, candidate))
                break
    return found


def check(root, manifest, layers):
    faults = []
    library_of_folder = {manifest.targets[name]: name for name in manifest.libraries}

    def library_of(path):
        return library_of_folder.get(os.path.dirname(path))

    def home_of(path):
        """The library whose folder holds the file, or its nearest parent folder."""
        folder = os.path.dirname(path)
        while folder:
            if folder in library_of_folder:
                return library_of_folder[folder]
            folder = os.path.dirname(folder)
        return None

    files = scan_tree(root)
    includes = {path: includes_of(root, path) for path in files}
    for path in files:
        if layers.of(path) is None:
            faults.append(f"{path}: the folder {os.path.dirname(path)} has no layer: add it to {LAYERS_FILE}")

    # Each file, with the targets it is checked for.
    checked_for = defaultdict(set)
    for target, sources in manifest.sources.items():
        for source in sources:
            checked_for[source].add(target)
    for path in files:
        library = library_of(path)
        if library is not None and path.endswith(SOURCE_SUFFIXES[:4]):
            checked_for[path].add(library)
    # Headers outside every library folder are checked for each includer.
    changed = True
    while changed:
        changed = False
        for path in files:
            for _, included in includes[path]:
                if library_of(included) is None and not checked_for[path] <= checked_for[included]:
                    checked_for[included] |= checked_for[path]
                    changed = True

    used = defaultdict(set)  # target -> libraries its files include
    for path in files:
        layer = layers.of(path)
        for line, included in includes[path]:
            where = f"{path}:{line}: includes {included}"
            other = layers.of(included)
            if layer is not None and other is not None and not layers.may_include(layer, other):
                faults.append(f"{where}, a higher layer ({layer} may not include {other})")
            elif layer is not None and layer == other and layers.siblings_apart(layer):
                home, other_home = home_of(path), home_of(included)
                if home and other_home and home != other_home:
                    faults.append(f"{where}, a sibling library ({home} may not include {other_home}: "
                                  f"the layer {layer} keeps its libraries apart)")
            owner = home_of(included)
            if owner is None:
                continue
            for target in sorted(checked_for[path]):
                used[target].add(owner)
                if owner not in manifest.visible(target):
                    faults.append(f"{where}, but {target} does not depend on {owner} "
                                  "(link it, PUBLIC if a header of the library includes it)")

    for library in sorted(manifest.libraries):
        folder = manifest.targets[library]
        headers = [path for path in files if library_of(path) == library and path.endswith(SOURCE_SUFFIXES[:4])]
        passed_on = manifest.passed_on(library)
        header_uses = set()
        for header in headers:
            for line, included in includes[header]:
                owner = library_of(included)
                if owner is None:
                    continue
                header_uses.add(owner)
                if owner not in passed_on and owner in manifest.visible(library):
                    faults.append(f"{header}:{line}: includes {included}, so {library} must depend on {owner} "
                                  "PUBLIC: its users include this header")
        if manifest.types[library] != "INTERFACE_LIBRARY":  # whose dependencies are all public
            for dependency in sorted(manifest.project(manifest.interface[library])):
                if dependency not in header_uses:
                    faults.append(f"{folder}/CMakeLists.txt: no header of {library} includes {dependency}: "
                                  "make it PRIVATE")
        for dependency in sorted(manifest.direct(library)):
            lower = layers.of(manifest.targets[dependency])
            if layers.of(folder) and lower and not layers.may_include(layers.of(folder), lower):
                faults.append(f"{folder}/CMakeLists.txt: {library} depends on {dependency}, a higher layer")

    for target, folder in sorted(manifest.targets.items()):
        layer = layers.of(folder)
        if layer is None or "links-any" in layers.table[layer]["flags"]:
            continue
        for dependency in sorted(manifest.direct(target)):
            if dependency not in used[target]:
                faults.append(f"{folder}/CMakeLists.txt: {target} links {dependency}, which none of its files "
                              "includes")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", help="a configured build folder")
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--table", action="store_true", help="print the layer table as Markdown and stop")
    arguments = parser.parse_args()
    try:
        table = read_layers(arguments.source)
    except (OSError, ValueError) as error:
        print(f"check-includes: {error}", file=sys.stderr)
        return 2
    if arguments.table:
        sys.stdout.write(table_markdown(table))
        return 0
    if arguments.build is None:
        parser.error("the build folder is missing")
    manifest_path = os.path.join(arguments.build, "kestrune-targets.tsv")
    if not os.path.isfile(manifest_path):
        print(f"check-includes: {manifest_path} is missing: configure {arguments.build} first", file=sys.stderr)
        return 2
    faults = check(os.path.normpath(arguments.source), Manifest(manifest_path), Layers(table))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-includes: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
