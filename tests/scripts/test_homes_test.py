#!/usr/bin/env python3
"""Tests run in a home of their own: they change none of a user's files and
do not depend on them.

RegisteredTestsTest (KESTRUNE_BUILD_DIR): every test ctest knows in the
build starts in a home of its own: a GoogleTest executable of ours (its main
enters one) or a command run through the tests' launcher.

UntouchedHomeTest (KESTRUNE_HOME_TESTS: the test executables, separated by
":"; KESTRUNE_HOME_WORK: a folder of the build the check may fill): runs
each executable against fake homes holding a user's own settings (the
product's and the shared ones, a configuration file cut short, the GPU
switched on in both levels, shared style settings naming a style that is
not there, the XDG folders set and not), with a TMPDIR and a machine-wide
data folder of the user's and, where the system lets a process have a
mount namespace of its own, a /tmp of its own too. Each run must pass and
leave every one of those folders as it was."""
import ctypes
import hashlib
import json
import os
import shutil
import subprocess
import sys
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OWN_DISPLAY = os.path.join(ROOT, "scripts", "with-own-display.sh")
# What the tests' main and launcher leave in the program's text.
OWN_HOME_MARK = b"KESTRUNE_TEST_HOME"
# Launchers that run the next word of the command (a display of its own).
LAUNCHERS = {OWN_DISPLAY}
# What the X server started inside the private /tmp keeps there: its lock
# (.X<n>-lock) and socket folders.
X_SERVER_FILES = (".X", ".ICE-unix", ".font-unix", ".Test-unix")


def starts_in_own_home(command):
    words = list(command)
    while words and words[0] in LAUNCHERS:
        words.pop(0)
    if not words:
        return False
    try:
        with open(words[0], "rb") as program:
            return OWN_HOME_MARK in program.read()
    except OSError:
        return False


class RegisteredTestsTest(unittest.TestCase):
    def test_every_test_starts_in_a_home_of_its_own(self):
        build = os.environ["KESTRUNE_BUILD_DIR"]
        listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True,
                                 check=True)
        tests = json.loads(listing.stdout)["tests"]
        self.assertTrue(tests, "ctest lists no test")
        outside = [f"{test['name']}: {' '.join(test.get('command', []))}" for test in tests
                   if not starts_in_own_home(test.get("command", []))]
        if outside:
            self.fail("tests that run in the user's home (add them with kestrune_add_test):\n" + "\n".join(outside))

    def test_a_command_outside_the_launcher_is_found(self):
        self.assertFalse(starts_in_own_home(["/bin/sh", "-c", "true"]))
        self.assertFalse(starts_in_own_home([OWN_DISPLAY, "/bin/sh"]))
        self.assertFalse(starts_in_own_home([]))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


XML = '<?xml version="1.0" encoding="utf-8"?>\n'


def populate(root, variant):
    """A user's home, TMPDIR and machine-wide data folder; the environment
    that names them."""
    home = os.path.join(root, "home")
    machine = os.path.join(root, "machine")
    temporary = os.path.join(root, "tmp")
    environment = {"HOME": home, "TMPDIR": temporary, "VANTREL_MACHINE_DATA": machine}
    if variant == "xdg":
        data = os.path.join(home, "data")
        for name, folder in (("XDG_DATA_HOME", data), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                             ("XDG_STATE_HOME", "state")):
            environment[name] = os.path.join(home, folder)
        configuration = XML + '<Configuration OnlinePresetExchange="1" OwnSetting="kept'  # cut short
        gpu = "2"
    else:
        data = os.path.join(home, ".local", "share")
        configuration = XML + '<Configuration OnlinePresetExchange="1" OwnSetting="kept"/>\n'
        gpu = "1"
    vantrel = os.path.join(data, "Vantrel")
    write(os.path.join(vantrel, "MPluginConfiguration.xml"), configuration)
    write(os.path.join(vantrel, "GPU.xml"), XML + f'<GPU Enable="{gpu}" EnablePluginKeyboardInput="1"/>\n')
    # Shared style settings naming a style whose file is not there, and no
    # styles folder at all.
    write(os.path.join(vantrel, "StyleSettings.cfg"),
          XML + '<StyleConfiguration Style="Vintage" EditorMode="Knobs" ResizeX="1.5"/>\n')
    write(os.path.join(vantrel, "Vantrel Kestrune", "Window_Editor.winstate"),
          XML + '<ControlState Bypass="0" windowposx="31" windowposy="47" windowsizex="900" windowsizey="600"/>\n')
    write(os.path.join(vantrel, "Vantrel Kestrune", "Presets", "Mine.preset"), XML + "<Preset Name=\"Mine\"/>\n")
    write(os.path.join(home, "Documents", "take 1.wav"), "RIFF of the user's own")
    write(os.path.join(home, ".config", "fontconfig", "fonts.conf"), XML + "<fontconfig/>\n")
    write(os.path.join(home, ".cache", "user.cache"), "the user's cache")
    write(os.path.join(machine, "Vantrel Kestrune", "Shared.preset"), XML + "<Preset Name=\"Shared\"/>\n")
    write(os.path.join(temporary, "users-own.tmp"), "a file of the user's in TMPDIR")
    return environment


def snapshot(folder):
    """Every entry below folder: its kind and what it holds."""
    entries = {}
    for base, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(base, name)
            relative = os.path.relpath(path, folder)
            status = os.lstat(path)
            if os.path.islink(path):
                entries[relative] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                entries[relative] = ("folder", status.st_mode)
            else:
                with open(path, "rb") as file:
                    digest = hashlib.sha256(file.read()).hexdigest()
                entries[relative] = ("file", status.st_mode, status.st_mtime_ns, digest)
    return entries


def differences(before, after):
    found = []
    for path in sorted(set(before) | set(after)):
        if path not in after:
            found.append(f"removed: {path}")
        elif path not in before:
            found.append(f"made: {path}")
        elif before[path] != after[path]:
            found.append(f"changed: {path}")
    return found


CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000
MS_BIND = 4096
MS_REC = 16384
MS_PRIVATE = 1 << 18


def entries_of_tmp(paths):
    """The entries of /tmp that hold one of paths: a checkout or a build
    below /tmp, which a /tmp of the run's own would hide."""
    entries = set()
    for path in paths:
        relative = os.path.relpath(os.path.realpath(path), os.path.realpath("/tmp"))
        if relative != "." and not relative.startswith(".."):
            entries.add(relative.split(os.sep)[0])
    return sorted(entries)


def private_tmp(folder, kept=()):
    """In the child before it runs the command: a mount namespace of its own
    (with a user namespace, as any user may make one) whose /tmp is folder,
    and a network namespace of its own: an X server started there names its
    abstract socket after its display as one outside does, and abstract
    sockets belong to the network namespace, so a display number taken in
    both would reach the other's server. The user namespace maps the user's
    own id alone: a test that turns into another user (nobody) cannot run
    there, which the executables checked here never do. The entries of /tmp
    named in kept (their mount points made in folder) stay as they are."""
    def enter():
        libc = ctypes.CDLL(None, use_errno=True)
        uid, gid = os.getuid(), os.getgid()
        if libc.unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0:
            os._exit(90)
        for name, text in (("setgroups", "deny"), ("uid_map", f"{uid} {uid} 1"), ("gid_map", f"{gid} {gid} 1")):
            with open(f"/proc/self/{name}", "w") as file:
                file.write(text)
        if libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
            os._exit(91)
        for entry in kept:
            if libc.mount(os.path.join("/tmp", entry).encode(), os.path.join(folder, entry).encode(), None,
                          MS_BIND | MS_REC, None) != 0:
                os._exit(92)
        if libc.mount(folder.encode(), b"/tmp", None, MS_BIND | MS_REC, None) != 0:
            os._exit(93)
    return enter


def namespaces_permitted(work):
    folder = os.path.join(work, "probe-tmp")
    os.makedirs(folder, exist_ok=True)
    marker = os.path.join(folder, "seen")
    run = subprocess.run(["sh", "-c", "touch /tmp/seen"], preexec_fn=private_tmp(folder), capture_output=True)
    return run.returncode == 0 and os.path.exists(marker)


class UntouchedHomeTest(unittest.TestCase):
    def test_the_executables_leave_a_users_files_alone(self):
        executables = [os.path.abspath(path) for path in os.environ["KESTRUNE_HOME_TESTS"].split(os.pathsep) if path]
        work = os.environ["KESTRUNE_HOME_WORK"]
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        private = namespaces_permitted(work)
        if not private:
            print("No mount namespace of its own here: /tmp itself is not checked")
        display = [OWN_DISPLAY] if shutil.which("Xvfb") else []
        kept = entries_of_tmp([ROOT, work] + executables)
        runs = []
        for variant in ("local", "xdg"):
            for executable in executables:
                name = f"{os.path.basename(executable)}-{variant}"
                root = os.path.join(work, name)
                environment = dict(os.environ)
                for variable in ("KESTRUNE_TEST_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "KESTRUNE_URL_OPENER"):
                    environment.pop(variable, None)
                environment.update(populate(root, variant))
                tmp = os.path.join(root, "private-tmp")
                os.makedirs(tmp)
                for entry in kept:
                    os.makedirs(os.path.join(tmp, entry))
                before = snapshot(root)
                log = open(os.path.join(work, name + ".log"), "w")
                process = subprocess.Popen(display + [executable], env=environment, stdout=log,
                                           stderr=subprocess.STDOUT, cwd=root,
                                           preexec_fn=private_tmp(tmp, kept) if private else None)
                runs.append((name, root, before, process, log))
        failures = []
        for name, root, before, process, log in runs:
            try:
                status = process.wait(timeout=600)
            except subprocess.TimeoutExpired:
                process.kill()
                status = process.wait()
            log.close()
            if status != 0:
                with open(log.name, encoding="utf-8", errors="replace") as file:
                    failed = [line.rstrip() for line in file if "FAILED" in line or "Failure" in line]
                failures.append(f"{name} exited with {status} (log {log.name}): " + "; ".join(failed[:10]))
            after = snapshot(root)
            # The X server's own sockets and locks in the private /tmp are its.
            after = {path: entry for path, entry in after.items()
                     if not (path.startswith("private-tmp" + os.sep) and path.split(os.sep)[1].startswith(X_SERVER_FILES))}
            failures += [f"{name}: {change}" for change in differences(before, after)]
        if failures:
            self.fail("\n".join(failures))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
