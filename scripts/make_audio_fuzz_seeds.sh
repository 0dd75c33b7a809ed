#!/usr/bin/env bash
# Writes the kept seed inputs of the audio-file fuzzers (fuzz/corpus/fuzz_audio_*)
# with the reference tools: a few short files of each format, each under 4 KB.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=fuzz/corpus
mkdir -p $corpus/fuzz_audio_wav $corpus/fuzz_audio_aiff $corpus/fuzz_audio_maf $corpus/fuzz_audio_flac $corpus/fuzz_audio_mp3
sox -n -r 8000 -c 1 -b 8 $corpus/fuzz_audio_wav/u8_mono.wav synth 0.02 sine 440
sox -n -r 8000 -c 2 -b 16 $corpus/fuzz_audio_wav/s16_stereo.wav synth 0.02 sine 440
sox -n -r 8000 -c 1 -b 24 -t wavpcm $corpus/fuzz_audio_wav/s24_mono.wav synth 0.02 sine 440
sox -n -r 8000 -c 2 -b 32 -e floating-point -t wavpcm $corpus/fuzz_audio_wav/f32_stereo.wav synth 0.01 sine 440
sox -n -r 8000 -c 3 -b 16 -t wavpcm $corpus/fuzz_audio_wav/s16_three.wav synth 0.01 sine 440
sox -n -r 8000 -c 1 -b 8 $corpus/fuzz_audio_aiff/s8_mono.aiff synth 0.02 sine 440
sox -n -r 8000 -c 2 -b 16 $corpus/fuzz_audio_aiff/s16_stereo.aiff synth 0.02 sine 440
sox -n -r 8000 -c 1 -b 32 $corpus/fuzz_audio_aiff/s32_mono.aiff synth 0.01 sine 440
sox -n -r 8000 -c 1 -b 32 -e floating-point $corpus/fuzz_audio_aiff/f32_mono.aifc synth 0.01 sine 440
sox -n -r 22050 -c 1 -b 16 "$work/a.wav" synth 0.03 sine 440
sox -n -r 22050 -c 2 -b 24 -t wavpcm "$work/b.wav" synth 0.01 sine 440
flac -s -f --no-padding -o $corpus/fuzz_audio_flac/s16_mono.flac "$work/a.wav"
flac -s -f --no-padding -o $corpus/fuzz_audio_flac/s24_stereo.flac "$work/b.wav"
lame --quiet -b 32 "$work/a.wav" $corpus/fuzz_audio_mp3/layer3_mono.mp3
twolame --quiet -b 64 "$work/a.wav" $corpus/fuzz_audio_mp3/layer2_mono.mp2
# MAF: "MAF1", 32 unread bytes, rate, channels, frames, scale, 8 unread bytes,
# then each channel's 32-bit samples.
python3 - "$corpus/fuzz_audio_maf" <<'PY'
import math, struct, sys
folder = sys.argv[1]
for name, channels, frames in (("mono.maf", 1, 64), ("stereo.maf", 2, 32)):
    header = b"MAF1" + bytes(32) + struct.pack("<iiif", 8000, channels, frames, 1.0) + bytes(8)
    samples = b"".join(struct.pack("<i", int(2147483647 * 0.5 * math.sin(2 * math.pi * (f + c) / 16)))
                       for c in range(channels) for f in range(frames))
    open(f"{folder}/{name}", "wb").write(header + samples)
PY
