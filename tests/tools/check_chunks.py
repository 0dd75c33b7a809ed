#!/usr/bin/env python3
"""Aligns takes that carry broadcast metadata and other chunks, in every
sample format and header form, and checks each aligned file three ways:
a chunk walker written here (every chunk kept in its order and bytes, the
format header as it was, a "fact" chunk with the new frame count, pad
bytes), Python's wave module (plain PCM files), and `sox --i`. The samples
must be the input's, delayed and inverted as the JSON says.

usage: check_chunks.py TOOL FOLDER"""
import os
import struct
import sys
import wave

from takes import RATE, Checks, fresh_folder, microphone, music, run_tool, sox_info, walk_chunks, write_wave

TOOL, FOLDER = os.path.abspath(sys.argv[1]), fresh_folder(os.path.abspath(sys.argv[2]))
checks = Checks()
FRAMES = 3 * RATE + 1  # odd: 8-bit mono audio needs a pad byte

bext = bytearray(602)
bext[0:16] = b"Snare close, L&R"
bext[256:266] = b"Kestrune t"
bext[320:330] = b"2026-05-01"
bext[330:338] = b"12:34:56"
bext[338:346] = struct.pack("<Q", 3 * 3600 * RATE + 12345)  # time reference, samples since midnight
bext[346:348] = struct.pack("<H", 2)
bext = bytes(bext) + b"A=PCM,F=8000,W=16,M=stereo\r\n"  # coding history of an odd length
info = b"INFO" + b"INAM" + struct.pack("<I", 9) + b"Drum kit\0\0" + b"ICMT" + struct.pack("<I", 5) + b"take\0\0"
cue = struct.pack("<I", 1) + struct.pack("<II4sIII", 1, 4000, b"data", 0, 0, 4000)
# name, format, channels, lateness, inverted, chunks before "fmt ", chunks after the data, extensible mask, fact
TAKES = [
    ("close.wav", ("pcm", 16), 2, 20, False, [(b"bext", bext), (b"LIST", info)], [(b"cue ", cue), (b"xyz!", b"odd")],
     None, None),
    ("room.wav", ("pcm", 24), 1, 57, True, [(b"JUNK", bytes(28))], [(b"LIST", info)], 0x4, FRAMES),
    ("floor.wav", ("float", 32), 2, 31, False, [(b"bext", bext)], [], None, FRAMES),
    ("overhead.wav", ("pcm", 8), 1, 0, False, [], [(b"iXML", b"<BWFXML/>")], None, None),
    ("spot.wav", ("pcm", 32), 2, 44, True, [], [], 0x3, 12345),
]
LATEST = max(take[3] for take in TAKES)

source = music(FRAMES + LATEST)
for seed, (name, fmt, channels, lateness, inverted, before, after, mask, fact) in enumerate(TAKES):
    samples = microphone(source, lateness, LATEST, FRAMES, gain=0.8, inverted=inverted, hiss=0.002, seed=seed)
    if fmt == ("pcm", 32):
        # 24-bit audio in a 32-bit container: the effect computes in floats,
        # which hold 24 bits.
        samples = [round(x * (1 << 23)) / (1 << 23) for x in samples]
    write_wave(os.path.join(FOLDER, name), [samples] + [[0.5 * x for x in samples]] * (channels - 1), fmt,
               before=before, after=after, extensible_mask=mask, fact=fact)

run = run_tool(TOOL, "--json", *[os.path.join(FOLDER, take[0]) for take in TAKES])
if not checks.expect(run.code == 0, "exit %d: %s" % (run.code, run.err)):
    checks.finish("chunks")
result = run.json()
length = max(t["totalDelaySamples"] for t in result["tracks"]) + FRAMES


def samples_of(data, fmt, channels):
    kind, bits = fmt
    width = bits // 8
    if kind == "float":
        return list(struct.unpack("<%df" % (len(data) // 4), data))
    if bits == 8:
        return [b - 128 for b in data]
    return [int.from_bytes(data[i:i + width], "little", signed=True) for i in range(0, len(data) - width + 1, width)]


for (name, fmt, channels, lateness, inverted, before, after, mask, fact), track in zip(TAKES, result["tracks"]):
    source_path, output = os.path.join(FOLDER, name), track["output"]
    delay = LATEST - lateness
    checks.expect(track["totalDelaySamples"] == delay, "%s: delay %d, not %d" % (name, track["totalDelaySamples"], delay))
    checks.expect(track["InvertPhase"] == inverted, name + ": polarity")
    chunks_in, chunks_out = walk_chunks(source_path), walk_chunks(output)
    checks.expect([c[0] for c in chunks_in] == [c[0] for c in chunks_out], "%s: chunk order %s" % (name, [c[0] for c in chunks_out]))
    for (kind, body_in), (_, body_out) in zip(chunks_in, chunks_out):
        if kind == b"fact":
            checks.expect(body_out == struct.pack("<I", length), name + ": fact frame count")
        elif kind != b"data":
            checks.expect(body_in == body_out, "%s: chunk %r changed" % (name, kind))
    # The samples: the input's, `delay` frames late, inverted as found, silence up to the common length.
    frame = channels * fmt[1] // 8
    data_in, data_out = dict(chunks_in)[b"data"], dict(chunks_out)[b"data"]
    checks.expect(len(data_out) == length * frame, name + ": data size")
    values_in, values_out = samples_of(data_in, fmt, channels), samples_of(data_out, fmt, channels)
    top = (1 << (fmt[1] - 1)) - 1 if fmt[0] == "pcm" else None
    flipped = [min(-v, top) if top is not None else -v for v in values_in] if inverted else values_in
    expected = [0] * (delay * channels) + flipped + [0] * ((length - FRAMES - delay) * channels)
    checks.expect(values_out == expected, name + ": samples")
    # Python's wave module reads plain PCM.
    if mask is None and fmt[0] == "pcm":
        with wave.open(output, "rb") as w:
            checks.expect((w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())
                          == (channels, fmt[1] // 8, RATE, length), name + ": wave parameters")
            checks.expect(w.readframes(length) == data_out, name + ": wave frames")
    # sox sees the same kind of file, now `length` frames long.
    info_in, info_out = sox_info(source_path), sox_info(output)
    for key in ("Channels", "Sample Rate", "Precision", "Sample Encoding", "Comments"):
        checks.expect(info_in.get(key) == info_out.get(key), "%s: sox %s %r, not %r" % (name, key, info_out.get(key),
                                                                                        info_in.get(key)))
    checks.expect(info_out["Duration"].split("=")[1].split()[0] == str(length), name + ": sox duration")

checks.finish("chunks")
