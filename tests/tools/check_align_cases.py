#!/usr/bin/env python3
"""Runs kestrune-align on short takes made here at 8 kHz and checks its exit
code, its JSON, its table and the files it leaves, one table of cases at a
time: pre-roll, tracks that cannot be aligned, output collisions, options.

usage: check_align_cases.py TOOL FOLDER preroll|unaligned|collisions|options"""
import os
import shutil
import sys

import takes
from takes import RATE, Checks, fresh_folder, microphone, music, run_tool, snapshot, walk_chunks, write_wave

TOOL, ROOT, TABLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
checks = Checks()


def data_of(path):
    return dict(walk_chunks(path))[b"data"]


def write_set(folder, plans, length, pre_roll=0, hiss=0.0, pre_roll_hiss=None, source=None):
    """Writes one take per plan (name, lateness, inverted[, length]) and
    answers the delays and polarities the tool must find, the first plan
    being the main track."""
    latest = max(plan[1] for plan in plans)
    source = source or music(length + latest)
    expected = {}
    for seed, plan in enumerate(plans):
        name, lateness, inverted = plan[:3]
        frames = plan[3] if len(plan) > 3 else length
        samples = microphone(source, lateness, latest, frames, inverted=inverted, hiss=hiss, seed=seed + 1,
                             pre_roll=pre_roll, pre_roll_hiss=pre_roll_hiss)
        write_wave(os.path.join(folder, name), [samples])
        expected[name] = (latest - lateness, inverted != plans[0][2])
    return expected


def check_delays(result, expected, case, only=None):
    for track in result["tracks"]:
        name = os.path.basename(track["file"])
        if only is not None and name not in only:
            continue
        delay, inverted = expected[name]
        checks.expect(track["totalDelaySamples"] == delay,
                      "%s: %s delay %d, not %d" % (case, name, track["totalDelaySamples"], delay))
        checks.expect(track["InvertPhase"] == inverted, "%s: %s polarity" % (case, name))


def pre_roll():
    """Silence or hiss before the music: the analysis starts where the main
    track rises, a search window (80 samples) before its first 20 ms window
    above the pre-roll; --analyse-from puts it anywhere."""
    pre = 4 * RATE
    plans = [("main.wav", 10, False), ("late.wav", 47, True), ("near.wav", 0, False)]
    level = (pre - 80 - 160, pre - 80)
    cases = [
        # name, hiss in the pre-roll, hiss under the music, options, exit, start (a range: found by level)
        ("silence", 0.0, 0.0, [], 0, level),
        ("hiss", 0.01, 0.01, [], 0, level),
        # Music that rises less than 12 dB above it may start later, never before.
        ("loud hiss", 0.04, 0.002, [], 0, (pre - 240, pre + RATE)),
        ("hiss, start given", 0.01, 0.01, ["--analyse-from", "5"], 0, 5 * RATE),
        ("silence, start given in it", 0.0, 0.0, ["--analyse-from", "0"], 3, 0),
    ]
    for name, pre_hiss, hiss, options, code, start in cases:
        folder = fresh_folder(os.path.join(ROOT, "preroll", name.replace(" ", "-").replace(",", "")))
        expected = write_set(folder, plans, pre + 4 * RATE, pre_roll=pre, hiss=hiss, pre_roll_hiss=pre_hiss)
        run = run_tool(TOOL, "--json", *options, *[os.path.join(folder, p[0]) for p in plans])
        if not checks.expect(run.code == code, "%s: exit %d, not %d: %s" % (name, run.code, code, run.err)):
            continue
        if code == 3:
            checks.expect("main.wav: the main track has no signal above the noise floor (-80.0 dB) in the analysed "
                          "stretch." in run.err, "%s: message %s" % (name, run.err))
            continue
        result = run.json()
        if isinstance(start, tuple):
            checks.expect(result["analysisStartChosenBy"] == "level", name)
            checks.expect(start[0] <= result["analysisStartSamples"] <= start[1],
                          "%s: starts at %d" % (name, result["analysisStartSamples"]))
        else:
            checks.expect(result["analysisStartChosenBy"] == "option", name)
            checks.expect(result["analysisStartSamples"] == start, "%s: starts at %d" % (name, result["analysisStartSamples"]))
        checks.expect(abs(result["analysisStartSeconds"] - result["analysisStartSamples"] / RATE) < 1e-6, name)
        checks.expect(result["analysisLengthSamples"] == takes.RECORDED, name)
        checks.expect(result["allAligned"], name)
        check_delays(result, expected, name)


def unaligned():
    """Tracks without signal in the analysed stretch, or shorter than it,
    take no part: the others keep their delays, they are written as they
    are, and the exit code says so. A silent main track is an error."""
    length = 3 * RATE
    cases = [
        # name, third track (as a member it would shift everyone), its samples, exit, its verdict
        ("silent track", "dead.wav", lambda s: [0.0] * length, 4, "silent"),
        ("hiss below the floor", "hum.wav", lambda s: [3e-5 * n for n in noise(length)], 4, "silent"),
        ("short track", "short.wav", lambda s: [0.0] * 37 + s[:RATE - 37], 4, "short"),
        ("silent main track", None, None, 3, None),
        ("only the main track has signal", "dead.wav", None, 4, "silent"),
    ]
    for name, third, make, code, verdict in cases:
        folder = fresh_folder(os.path.join(ROOT, "unaligned", name.replace(" ", "-")))
        source = music(length + 60)
        plans = [("main.wav", 0, False), ("late.wav", 23, True)]
        expected = write_set(folder, plans, length, source=[0.0] * len(source) if code == 3 else source)
        if make is not None:
            write_wave(os.path.join(folder, third), [make(source)])
        if name == "only the main track has signal":
            write_wave(os.path.join(folder, "late.wav"), [[0.0] * length])
            write_wave(os.path.join(folder, third), [[0.0] * length])
        files = [os.path.join(folder, p[0]) for p in plans] + ([os.path.join(folder, third)] if third else [])
        run = run_tool(TOOL, "--json", *files)
        if not checks.expect(run.code == code, "%s: exit %d, not %d: %s" % (name, run.code, code, run.err)):
            continue
        if code == 3:
            checks.expect("main.wav: the main track has no signal above the noise floor (-80.0 dB)." in run.err,
                          "%s: message %s" % (name, run.err))
            checks.expect(not any(f.endswith("-aligned.wav") for f in os.listdir(folder)), name + ": files written")
            continue
        result = run.json()
        checks.expect(not result["allAligned"], name)
        tracks = {os.path.basename(t["file"]): t for t in result["tracks"]}
        for track_name, track in tracks.items():
            bad = track_name == third or (name.startswith("only") and track_name == "late.wav")
            checks.expect(track["aligned"] == (not bad), "%s: %s aligned" % (name, track_name))
            checks.expect(track["notAligned"] == (verdict if bad else None), "%s: %s verdict" % (name, track_name))
            if bad:
                # Written as it is: undelayed, unflipped, silence after it up to the common length.
                checks.expect(track["totalDelaySamples"] == 0 and not track["InvertPhase"], name + ": moved")
                before = data_of(track["file"])
                after = data_of(track["output"])
                checks.expect(after[:len(before)] == before and not any(after[len(before):]),
                              "%s: %s output differs from its input" % (name, track_name))
        if not name.startswith("only"):
            check_delays(result, expected, name, only=("main.wav", "late.wav"))
        # The table warns as well.
        table = run_tool(TOOL, "--overwrite", *files)
        checks.expect(table.code == code and "warning: not aligned: " in table.out, name + ": no warning in the table")


def noise(length):
    generator = takes.Noise(99)
    return [generator.next() for _ in range(length)]


def collisions():
    """Outputs that would land on an input, on each other or on an existing
    file stop the tool before any work (exit 2) and change no file."""
    cases = [
        # name, files to prepare (name -> kind), arguments
        ("an input named like another's output", {"x-aligned.wav": "take"}, ["x.wav", "x-aligned.wav"]),
        ("the same, with --overwrite", {"x-aligned.wav": "take"}, ["--overwrite", "x.wav", "x-aligned.wav"]),
        ("a link to an output", {"x-aligned.wav": "take", "link.wav": "symlink:x-aligned.wav"}, ["x.wav", "link.wav"]),
        ("a hard link to an output", {"x-aligned.wav": "take", "hard.wav": "hardlink:x-aligned.wav"},
         ["x.wav", "hard.wav"]),
        ("a dotted path to an output", {"sub/x-aligned.wav": "take"}, ["--output-dir", "sub", "x.wav", "./sub/../sub/x-aligned.wav"]),
        ("one name in two folders", {}, ["--output-dir", "out", "one/take.wav", "two/take.wav"]),
        ("one input twice", {}, ["x.wav", "./x.wav"]),
        ("an existing output", {"x-aligned.wav": "take"}, ["x.wav", "y.wav"]),
    ]
    messages = {
        "an input named like another's output": "x-aligned.wav would overwrite the input x-aligned.wav.",
        "the same, with --overwrite": "x-aligned.wav would overwrite the input x-aligned.wav.",
        "a link to an output": "x-aligned.wav would overwrite the input link.wav.",
        "a hard link to an output": "x-aligned.wav would overwrite the input hard.wav.",
        "a dotted path to an output": "sub/x-aligned.wav would overwrite the input ./sub/../sub/x-aligned.wav.",
        "one name in two folders": "out/take-aligned.wav would be written for two tracks.",
        "one input twice": "x-aligned.wav would be written for two tracks.",
        "an existing output": "x-aligned.wav exists already (--overwrite replaces it).",
    }
    source = music(3 * RATE + 11)
    for name, prepared, arguments in cases:
        folder = fresh_folder(os.path.join(ROOT, "collisions", name.replace(" ", "-").replace("'", "")))
        for seed, (take, lateness) in enumerate((("x.wav", 0), ("y.wav", 11))):
            write_wave(os.path.join(folder, take), [microphone(source, lateness, 11, 3 * RATE, hiss=0.001, seed=seed)])
        for file, kind in prepared.items():
            path = os.path.join(folder, file)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if kind == "take":
                shutil.copy(os.path.join(folder, "y.wav"), path)
            elif kind.startswith("symlink:"):
                os.symlink(kind.split(":", 1)[1], path)
            else:
                os.link(os.path.join(folder, kind.split(":", 1)[1]), path)
        before = snapshot(folder)
        run = run_tool(TOOL, *arguments, cwd=folder)
        checks.expect(run.code == 2, "%s: exit %d: %s" % (name, run.code, run.err))
        checks.expect(messages[name] in run.err, "%s: message %s" % (name, run.err))
        checks.expect("Analysing" not in run.out + run.err, name + ": work began")
        checks.expect(snapshot(folder) == before, name + ": files changed")
    # --overwrite replaces an existing output that is no input; a second run
    # without it is refused and keeps the first run's file.
    folder = os.path.join(ROOT, "collisions", "an-existing-output")
    run = run_tool(TOOL, "--overwrite", "x.wav", "y.wav", cwd=folder)
    checks.expect(run.code == 0, "overwrite: exit %d: %s" % (run.code, run.err))
    checks.expect(data_of(os.path.join(folder, "x-aligned.wav")) != data_of(os.path.join(folder, "y.wav")),
                  "overwrite: x-aligned.wav kept")
    before = snapshot(folder)
    run = run_tool(TOOL, "x.wav", "y.wav", cwd=folder)
    checks.expect(run.code == 2 and snapshot(folder) == before, "second run: exit %d" % run.code)
    checks.expect(not [f for f in os.listdir(folder) if ".kestrune-" in f], "temporary files left")


def options():
    """Bad command lines are found before any file is read (exit 2); the
    README's exit codes; a delay on the edge of the search is reported."""
    folder = fresh_folder(os.path.join(ROOT, "options"))
    dark = []
    state = 0.0
    for x in music(3 * RATE + 23):
        state = 0.9 * state + 0.1 * x
        dark.append(state * 4)
    expected = write_set(folder, [("a.wav", 0, False), ("b.wav", 23, False)], 3 * RATE, source=dark)
    a, b = os.path.join(folder, "a.wav"), os.path.join(folder, "b.wav")
    cases = [
        # name, arguments, exit, text in the output
        ("--main past the tracks", ["--main", "5", "missing1.wav", "missing2.wav"], 2, "--main 5: there are 2 tracks"),
        ("--main 0", ["--main", "0", a, b], 2, "--main takes a track number from 1"),
        ("one track", [a], 2, "alignment needs at least two tracks"),
        ("a negative start", ["--analyse-from", "-1", a, b], 2, "--analyse-from takes seconds from 0"),
        ("an unknown option", ["--fast", a, b], 2, "unknown option --fast"),
        ("a missing value", [a, b, "--max-delay"], 2, "--max-delay needs a value"),
        ("help", ["--help"], 0, "Exit codes: 0 done"),
        ("a start past the end", ["--analyse-from", "3", a, b], 3, "lies past the end of the main track"),
        ("a missing file", [a, os.path.join(folder, "missing.wav")], 3, "missing.wav: The file cannot be opened."),
        ("a delay on the edge", ["--max-delay", "2.875", "--overwrite", a, b], 0,
         "warning: the delay lies on the edge of the searched window; the true delay may be longer than the "
         "maximum delay (2.9 ms)"),
        ("a delay inside", ["--max-delay", "3", "--overwrite", a, b], 0, "delay 23 samples"),
    ]
    for name, arguments, code, text in cases:
        run = run_tool(TOOL, *arguments)
        checks.expect(run.code == code, "%s: exit %d, not %d: %s" % (name, run.code, code, run.err))
        checks.expect(text in run.out + run.err, "%s: no %r in %s%s" % (name, text, run.out, run.err))
        checks.expect(("edge" in name) == ("on the edge" in run.out), name + ": edge warning")
        if code == 2:
            checks.expect("cannot be opened" not in run.err and "Analysing" not in run.out, name + ": read files")
    run = run_tool(TOOL, "--json", "--max-delay", "2.875", "--overwrite", a, b)
    result = run.json()
    checks.expect(result["maxDelaySamples"] == 23, "edge: window %d" % result["maxDelaySamples"])
    checks.expect([t["delayAtSearchEdge"] for t in result["tracks"]] == [False, True], "edge: JSON")
    check_delays(result, expected, "edge")


{"preroll": pre_roll, "unaligned": unaligned, "collisions": collisions, "options": options}[TABLE]()
checks.finish(TABLE)
