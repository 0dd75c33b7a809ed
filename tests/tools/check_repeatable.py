#!/usr/bin/env python3
"""Aligns one set of takes many times, one run after another and several at
once, and checks that every run gives the same answer: the same JSON (but
for the output folder) and the same aligned files, byte for byte.

usage: check_repeatable.py TOOL FOLDER"""
import hashlib
import os
import subprocess
import sys

from takes import RATE, Checks, fresh_folder, microphone, music, write_wave

TOOL, FOLDER = os.path.abspath(sys.argv[1]), fresh_folder(os.path.abspath(sys.argv[2]))
SEQUENTIAL, PARALLEL = 10, 4
checks = Checks()

# A kit heard by four microphones: each late by its own distance, with its
# own gain, hiss and a short room tail; one of them upside down.
length = 6 * RATE
plans = [("kick.wav", 3, 1.0, False), ("snare.wav", 29, 0.7, True), ("room.wav", 71, 0.4, False),
         ("overhead.wav", 17, 0.8, False)]
latest = max(plan[1] for plan in plans)
source = music(length + latest, seed=77)
files = []
for seed, (name, lateness, gain, inverted) in enumerate(plans):
    dry = microphone(source, lateness, latest, length, gain=gain, inverted=inverted, hiss=0.003, seed=seed + 5)
    tail = [0.0] * 3
    wet = []
    for i, x in enumerate(dry):
        y = x + 0.3 * (tail[i % 3])
        tail[i % 3] = y
        wet.append(0.8 * y)
    files.append(os.path.join(FOLDER, name))
    write_wave(files[-1], [wet], ("pcm", 24))


def start(index):
    out = fresh_folder(os.path.join(FOLDER, "run-%d" % index))
    process = subprocess.Popen([TOOL, "--json", "--output-dir", out, *files], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    return out, process


def answer(out, process):
    stdout, stderr = process.communicate()
    checks.expect(process.returncode == 0, "exit %d: %s" % (process.returncode, stderr))
    digests = []
    for name in sorted(os.listdir(out)):
        with open(os.path.join(out, name), "rb") as f:
            digests.append((name, hashlib.sha256(f.read()).hexdigest()))
    return stdout.replace(out, "OUT"), tuple(digests)


answers = [answer(*start(i)) for i in range(SEQUENTIAL)]
running = [start(SEQUENTIAL + i) for i in range(PARALLEL)]
answers += [answer(*run) for run in running]
checks.expect(len(set(answers)) == 1, "%d different answers in %d runs" % (len(set(answers)), len(answers)))
checks.expect(len(answers[0][1]) == len(plans), "aligned files: %s" % (answers[0][1],))
checks.finish("repeatable")
