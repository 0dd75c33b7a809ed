#!/usr/bin/env python3
"""Aligns four 60 s takes of 96 kHz stereo (made with sox) and checks, with
/usr/bin/time, that the tool's peak resident memory stays within twice the
size of the takes' samples as floats, and that it found the delays.

usage: check_memory.py TOOL FOLDER"""
import json
import os
import re
import subprocess
import sys

from takes import Checks, fresh_folder

TOOL, FOLDER = os.path.abspath(sys.argv[1]), fresh_folder(os.path.abspath(sys.argv[2]))
RATE, SECONDS, CHANNELS = 96000, 60, 2
FRAMES = RATE * SECONDS
# How many samples later than the first take each one starts in the source.
STARTS = [0, 37, 210, 5]
checks = Checks()

source = os.path.join(FOLDER, "source.wav")
subprocess.run(["sox", "-R", "-n", "-r", str(RATE), "-c", str(CHANNELS), "-b", "16", source,
                "synth", str(SECONDS + 1), "whitenoise", "vol", "0.5"], check=True)
takes = []
for index, start in enumerate(STARTS):
    takes.append(os.path.join(FOLDER, "take%d.wav" % index))
    subprocess.run(["sox", source, takes[-1], "trim", "%ds" % start, "%ds" % FRAMES], check=True)
os.remove(source)

run = subprocess.run(["/usr/bin/time", "-v", TOOL, "--json", *takes], capture_output=True, text=True)
checks.expect(run.returncode == 0, "exit %d: %s" % (run.returncode, run.stderr[-2000:]))
peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1)) * 1024
bound = 2 * len(STARTS) * CHANNELS * FRAMES * 4
print("peak resident memory %.1f MB, bound %.1f MB" % (peak / 1e6, bound / 1e6))
checks.expect(peak <= bound, "peak resident memory %d bytes above %d" % (peak, bound))
if run.returncode == 0:
    result = json.loads(run.stdout)
    # A take that starts later in the source hears it earlier: it waits as
    # many samples, and every aligned file grows by the longest wait.
    delays = [t["totalDelaySamples"] for t in result["tracks"]]
    checks.expect(delays == STARTS, "delays %s" % delays)
    for track in result["tracks"]:
        checks.expect(os.path.getsize(track["output"]) == os.path.getsize(takes[0]) + max(STARTS) * CHANNELS * 2,
                      track["output"] + ": size")
checks.finish("memory")
