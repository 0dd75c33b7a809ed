#!/usr/bin/env python3
"""Checks that every source compiles on its own, as a plain build compiles it.

    scripts/check-alone.py BUILD_DIR [--record FILE] [--jobs N] [--all] [--source DIR]

BUILD_DIR is a configured build folder without batches (no KESTRUNE_UNITY):
its compile_commands.json names every source with its command. Each source
is compiled alone, syntax only. The builds of ./test.sh compile their
sources in batches, where a source may use what a neighbour in its batch
included; here nothing but its own includes is seen.

A source is compiled again only when something it is compiled from changed:
its command, the compiler, or the text of any of the project's files it
reaches through its includes (every include is followed, whatever the
conditions around it). What passed is kept in the record (one line a
source: the hash of all that, and the source's path), which is committed:
a clean clone compiles only the sources whose hash the record lacks. The
record is written again after every run, holding the sources that passed.
--all compiles every source, whatever the record says. The source tree
defaults to the one this script lives in; sources outside it are left alone.

Exits 1 and shows the compiler's errors for each source that does not
compile on its own.
"""
import argparse
import concurrent.futures
import functools
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]', re.M)
# Options that name the output and its dependency file: left out of the
# command that checks, and of its hash.
WITH_ARGUMENT = {"-o", "-MF", "-MT", "-MQ"}
ALONE = {"-c", "-MD", "-MMD"}


class Tree:
    """The project's files and the includes each reaches."""

    def __init__(self, root, include_dirs):
        self.root = root
        self.include_dirs = include_dirs

    @functools.lru_cache(maxsize=None)
    def text(self, path):
        with open(path, "rb") as file:
            return file.read()

    @functools.lru_cache(maxsize=None)
    def direct(self, path):
        """The project's files that the file at path includes."""
        found = []
        text = self.text(path).decode("utf-8", errors="replace")
        for name in INCLUDE.findall(text):
            for folder in (os.path.dirname(path),) + self.include_dirs:
                candidate = os.path.normpath(os.path.join(folder, name))
                if os.path.isfile(candidate):
                    if self.inside(candidate):
                        found.append(candidate)
                    break
        return tuple(found)

    def inside(self, path):
        return os.path.commonpath([self.root, path]) == self.root

    def closure(self, path):
        seen = {path}
        pending = [path]
        while pending:
            for included in self.direct(pending.pop()):
                if included not in seen:
                    seen.add(included)
                    pending.append(included)
        return sorted(seen)


def command_of(entry):
    """The entry's command as a list, to check syntax only."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in WITH_ARGUMENT:
            skip = True
        elif word not in ALONE:
            kept.append(word)
    # The compiler cache would only pass the check through.
    if kept and os.path.basename(kept[0]) == "ccache":
        kept = kept[1:]
    return kept + ["-fsyntax-only"]


def include_dirs_of(command, directory):
    dirs = []
    for i, word in enumerate(command):
        if word == "-I" and i + 1 < len(command):
            dirs.append(command[i + 1])
        elif word.startswith("-I") and len(word) > 2:
            dirs.append(word[2:])
    return tuple(os.path.normpath(os.path.join(directory, d)) for d in dirs)


@functools.lru_cache(maxsize=None)
def compiler_version(compiler):
    result = subprocess.run([compiler, "--version"], capture_output=True, text=True)
    return result.stdout.splitlines()[0] if result.returncode == 0 and result.stdout else compiler


def key_of(tree, source, entry, command, build_dir):
    """What the source is compiled from, as one hash: the command with the
    folders made neutral, the compiler's version and every file reached."""
    neutral = [word.replace(build_dir, "@BUILD").replace(tree.root, "@SOURCE")
               for word in command if os.path.realpath(os.path.join(entry["directory"], word)) != source]
    digest = hashlib.sha256()
    digest.update(compiler_version(command[0]).encode())
    digest.update(b"\0".join(word.encode() for word in neutral))
    for path in tree.closure(source):
        digest.update(b"\0" + os.path.relpath(path, tree.root).encode() + b"\0")
        digest.update(hashlib.sha256(tree.text(path)).digest())
    return digest.hexdigest()


def read_record(path):
    record = {}
    if path and os.path.isfile(path):
        with open(path) as file:
            for line in file:
                fields = line.split()
                if len(fields) == 2:
                    record[fields[1]] = fields[0]
    return record


def write_record(path, passed):
    temporary = path + ".tmp"
    with open(temporary, "w") as file:
        for name in sorted(passed):
            file.write(f"{passed[name]} {name}\n")
    os.replace(temporary, path)


def compile_alone(entry, command):
    result = subprocess.run(command, cwd=entry["directory"], capture_output=True)
    # A diagnostic quotes the source's bytes as they are.
    return result.returncode, (result.stdout + result.stderr).decode("utf-8", errors="replace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir")
    parser.add_argument("--record", help="the record of the sources that passed")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--all", action="store_true", help="compile every source, whatever the record says")
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    options = parser.parse_args()

    root = os.path.realpath(options.source)
    build_dir = os.path.realpath(options.build_dir)
    with open(os.path.join(build_dir, "compile_commands.json")) as file:
        entries = json.load(file)
    if any("/Unity/unity_" in entry["file"] for entry in entries):
        sys.exit(f"{options.build_dir} compiles its sources in batches: configure it without KESTRUNE_UNITY")
    # A precompiled header is seen by every source that uses it.
    if any("cmake_pch" in entry["file"] for entry in entries):
        sys.exit(f"{options.build_dir} precompiles headers: configure it with CMAKE_DISABLE_PRECOMPILE_HEADERS=ON")

    record = {} if options.all else read_record(options.record)
    trees = {}
    checks = []
    passed = {}
    for entry in entries:
        source = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if os.path.commonpath([root, source]) != root:
            continue
        name = os.path.relpath(source, root)
        command = command_of(entry)
        dirs = include_dirs_of(command, entry["directory"])
        tree = trees.setdefault(dirs, Tree(root, dirs))
        key = key_of(tree, source, entry, command, build_dir)
        if record.get(name) == key:
            passed[name] = key
        else:
            checks.append((name, key, entry, command))

    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        futures = {pool.submit(compile_alone, entry, command): (name, key) for name, key, entry, command in checks}
        for future in concurrent.futures.as_completed(futures):
            name, key = futures[future]
            status, output = future.result()
            if status == 0:
                passed[name] = key
            else:
                failures.append((name, output))

    if options.record:
        write_record(options.record, passed)
    for name, output in sorted(failures):
        print(f"{name} does not compile on its own:\n{output}", file=sys.stderr)
    print(f"{len(passed) + len(failures)} sources: {len(checks)} compiled alone, "
          f"{len(passed) + len(failures) - len(checks)} unchanged since they last did, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
