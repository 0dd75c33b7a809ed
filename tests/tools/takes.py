"""Short multi-microphone takes for the tests of kestrune-align, written and
read here with Python's own means (struct and the wave module), never with
the tool's code: a WAVE writer with any chunks, an independent chunk
walker, signals of one source heard late, inverted and with hiss, and a way
to run the tool."""
import json
import os
import struct
import subprocess

RATE = 8000
# What the effect records at 8 kHz: half of 32768 samples.
RECORDED = 16384


class Noise:
    """A fixed linear congruential generator: every run makes the same takes."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return ((self.state >> 8) - 0x800000) / 8388608.0


def music(length, seed=20261213):
    """Noise bursts of varying length and level, slightly coloured: broadband
    like a drum kit, with no period a correlation could lock onto."""
    noise = Noise(seed)
    out = []
    level = previous = 0.0
    change = 0
    for i in range(length):
        if i == change:
            level = 0.1 + 0.5 * abs(noise.next())
            change = i + 400 + int(abs(noise.next()) * 2400)
        previous = 0.6 * noise.next() + 0.4 * previous
        out.append(level * previous)
    return out


def microphone(source, lateness, latest, length, gain=1.0, inverted=False, hiss=0.0, seed=1, pre_roll=0,
               pre_roll_hiss=None):
    """One microphone's take: the source `lateness` samples late (`latest` is
    the set's largest lateness), after `pre_roll` samples without it; hiss
    throughout (`pre_roll_hiss` overrides it before the music)."""
    noise = Noise(seed)
    sign = -gain if inverted else gain
    out = []
    for i in range(length):
        played = 0.0 if i < pre_roll else sign * source[i - pre_roll + latest - lateness]
        level = pre_roll_hiss if pre_roll_hiss is not None and i < pre_roll else hiss
        out.append(played + level * noise.next())
    return out


def encode(channels, fmt):
    """Interleaved sample bytes; fmt is ("pcm", bits) or ("float", 32)."""
    kind, bits = fmt
    frames = len(channels[0])
    out = bytearray()
    for i in range(frames):
        for channel in channels:
            x = channel[i]
            if kind == "float":
                out += struct.pack("<f", x)
            elif bits == 8:
                out.append(max(0, min(255, round(x * 128) + 128)))
            else:
                scale = 1 << (bits - 1)
                value = max(-scale, min(scale - 1, round(x * scale)))
                out += value.to_bytes(bits // 8, "little", signed=True)
    return bytes(out)


def format_chunk(channels, fmt, rate=RATE, extensible_mask=None):
    kind, bits = fmt
    tag = 3 if kind == "float" else 1
    align = channels * bits // 8
    if extensible_mask is None:
        return struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    guid = struct.pack("<IHH", tag, 0x0000, 0x0010) + bytes([0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    return struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * align, align, bits, 22, bits,
                       extensible_mask) + guid


def chunk_bytes(name, body):
    return name + struct.pack("<I", len(body)) + body + (b"\0" if len(body) & 1 else b"")


def write_wave(path, channels, fmt=("pcm", 16), rate=RATE, before=(), after=(), extensible_mask=None,
               fact=None):
    """A WAVE file: the chunks `before` the format chunk, the format chunk
    (extensible when a channel mask is given), a "fact" chunk holding `fact`,
    the data, then the chunks `after`."""
    data = encode(channels, fmt)
    body = b"WAVE"
    for name, payload in before:
        body += chunk_bytes(name, payload)
    body += chunk_bytes(b"fmt ", format_chunk(len(channels), fmt, rate, extensible_mask))
    if fact is not None:
        body += chunk_bytes(b"fact", struct.pack("<I", fact))
    body += chunk_bytes(b"data", data)
    for name, payload in after:
        body += chunk_bytes(name, payload)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def walk_chunks(path):
    """Every chunk of a RIFF WAVE file as (name, body), checking the RIFF
    size and the pad byte after every odd-sized chunk."""
    with open(path, "rb") as f:
        raw = f.read()
    assert raw[:4] == b"RIFF" and raw[8:12] == b"WAVE", path
    assert struct.unpack("<I", raw[4:8])[0] == len(raw) - 8, (path, "RIFF size")
    chunks = []
    at = 12
    while at < len(raw):
        assert at + 8 <= len(raw), (path, "cut chunk header")
        name = raw[at:at + 4]
        size = struct.unpack("<I", raw[at + 4:at + 8])[0]
        assert at + 8 + size <= len(raw), (path, name, "cut chunk")
        chunks.append((name, raw[at + 8:at + 8 + size]))
        at += 8 + size
        if size & 1:
            assert raw[at:at + 1] == b"\0", (path, name, "pad byte")
            at += 1
    return chunks


def sox_info(path):
    """`sox --i` as a dictionary of its fields."""
    text = subprocess.run(["sox", "--i", path], check=True, capture_output=True, text=True).stdout
    info = {}
    for line in text.splitlines():
        if ":" in line:
            key, value = line.split(":", 1)
            info[key.strip()] = value.strip()
    return info


class Run:
    def __init__(self, completed):
        self.code = completed.returncode
        self.out = completed.stdout
        self.err = completed.stderr

    def json(self):
        return json.loads(self.out)


def run_tool(tool, *arguments, cwd=None):
    return Run(subprocess.run([tool, *arguments], capture_output=True, text=True, cwd=cwd))


def snapshot(folder):
    """Every file below a folder with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if os.path.islink(path):
                files[path] = ("link", os.readlink(path))
            else:
                with open(path, "rb") as f:
                    files[path] = f.read()
    return files


def fresh_folder(path):
    """An empty folder at `path` (the build folder keeps what earlier runs left)."""
    if os.path.isdir(path):
        for root, folders, names in os.walk(path, topdown=False):
            for name in names:
                os.remove(os.path.join(root, name))
            for name in folders:
                target = os.path.join(root, name)
                if os.path.islink(target):
                    os.remove(target)
                else:
                    os.rmdir(target)
    os.makedirs(path, exist_ok=True)
    return path


class Checks:
    """Collects failed checks, so one run reports every case of a table."""

    def __init__(self):
        self.failures = []

    def expect(self, condition, what):
        if not condition:
            self.failures.append(what)
        return condition

    def finish(self, name):
        for failure in self.failures:
            print("FAILED:", failure)
        if self.failures:
            raise SystemExit(1)
        print(name, "passed")
