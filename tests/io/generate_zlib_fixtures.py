#!/usr/bin/env python3
"""Writes the zlib fixtures of the compressed-stream tests with Python's own
zlib module, an inflater and deflater independent of the stream's code.

  sample.xml           the uncompressed text
  level9.z, level1.z   zlib.compress at levels 9 and 1
  stored.z             level 0 (stored blocks)
  flushed.z            one compressor, sync and full flushes between pieces
  dictionary.z         a preset dictionary: needs one, which the stream refuses
  sample.gz            gzip wrapper: not the zlib format
  raw.deflate          raw deflate without the zlib wrapper
"""
import gzip
import os
import zlib

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "zlib")
os.makedirs(here, exist_ok=True)

lines = ['<?xml version="1.0" encoding="utf-8"?>', "<Preset>"]
for i in range(400):
    lines.append(f'  <Parameter id="{i}" name="Band {i % 12} gain" value="{(i * 7919) % 1000 / 10:.1f}" unit="dB"/>')
lines.append("</Preset>")
sample = ("\n".join(lines) + "\n").encode("utf-8")


def write(name, data):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)


write("sample.xml", sample)
write("level9.z", zlib.compress(sample, 9))
write("level1.z", zlib.compress(sample, 1))
write("stored.z", zlib.compress(sample, 0))

compressor = zlib.compressobj(6)
pieces = []
for start in range(0, len(sample), 5000):
    pieces.append(compressor.compress(sample[start:start + 5000]))
    pieces.append(compressor.flush(zlib.Z_SYNC_FLUSH if start % 10000 == 0 else zlib.Z_FULL_FLUSH))
pieces.append(compressor.flush(zlib.Z_FINISH))
write("flushed.z", b"".join(pieces))

compressor = zlib.compressobj(9, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY, zdict=b"Parameter name value unit")
write("dictionary.z", compressor.compress(sample) + compressor.flush())

write("sample.gz", gzip.compress(sample, compresslevel=9, mtime=0))

compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
write("raw.deflate", compressor.compress(sample) + compressor.flush())
