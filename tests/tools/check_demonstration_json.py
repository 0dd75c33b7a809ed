#!/usr/bin/env python3
"""Reads kestrune-align's JSON for the demonstration set with the third track
as the main track, and checks every key against the set's truth."""
import json
import sys

# The set's tracks are late by 14, 211, 73 and 0 samples; the third is inverted.
LATENESS = {"close": 14, "room": 211, "underneath": 73, "direct": 0}
INVERTED = {"underneath"}
MAIN = "underneath"

result = json.load(sys.stdin)
assert result["sampleRate"] == 48000, result
tracks = result["tracks"]
assert [t["file"].rsplit("/", 1)[-1] for t in tracks] == [n + ".wav" for n in LATENESS], tracks
latest = max(LATENESS.values())
for track in tracks:
    name = track["file"].rsplit("/", 1)[-1][:-4]
    expected = latest - LATENESS[name]
    assert track["output"].endswith("/" + name + "-aligned.wav"), track
    assert track["MainTrack"] == (name == MAIN), track
    assert track["RequestedDelay"] == expected, track
    assert track["Delay"] == 0, track
    assert track["totalDelaySamples"] == expected, track
    assert abs(track["totalDelayMs"] - expected / 48.0) < 1e-4, track
    assert track["InvertPhase"] == ((name in INVERTED) != (MAIN in INVERTED)), track
print("JSON matches the demonstration set")
