#!/usr/bin/env python3
"""Writes the fixtures of the cipher and hash stream tests with the openssl
command-line tool, an implementation independent of the streams' code.

The input bytes are generated, not stored: byte i of a message of a given
seed is bits 16-23 of the 32-bit linear congruential state
x = x * 1103515245 + 12345, started at the seed and stepped once before each
byte. The tests generate the same bytes.

  digests.txt        length, MD5 and RIPEMD-160 of the message of that length
                     (seed = length), from openssl dgst
  blowfish_cbc.txt   8-byte key, length, ciphertext: openssl enc -bf-cbc with
                     an all-zero IV and no padding over the message of that
                     length (seed = length + 1000). openssl takes a 16-byte
                     key, so the 8-byte key is given twice, which schedules
                     the same tables as the 8-byte key alone.
"""
import os
import subprocess

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "crypto")
os.makedirs(here, exist_ok=True)
# RIPEMD-160 and Blowfish live in OpenSSL 3's legacy provider.
providers = ["-provider", "legacy", "-provider", "default"]


def message(length, seed):
    x = seed & 0xFFFFFFFF
    out = bytearray()
    for _ in range(length):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out.append((x >> 16) & 0xFF)
    return bytes(out)


def openssl(arguments, data):
    return subprocess.run(["openssl"] + arguments, input=data, stdout=subprocess.PIPE, check=True).stdout


def digest(name, data):
    text = openssl(["dgst", "-" + name, "-r"] + providers, data).decode()
    return text.split()[0]


lengths = list(range(0, 130)) + [1000, 4095, 4096, 4097, 65537, 100003]
with open(os.path.join(here, "digests.txt"), "w") as f:
    for length in lengths:
        data = message(length, length)
        f.write(f"{length} {digest('md5', data)} {digest('ripemd160', data)}\n")

keys = ["0123456789ABCDEF", "FEDCBA9876543210", "00000000000000FF", "5A5A5A5A00000000"]
cbc_lengths = [8, 16, 24, 64, 1024]
with open(os.path.join(here, "blowfish_cbc.txt"), "w") as f:
    for key in keys:
        for length in cbc_lengths:
            data = message(length, length + 1000)
            cipher = openssl(["enc", "-bf-cbc", "-nopad", "-K", key + key, "-iv", "0" * 16] + providers, data)
            f.write(f"{key} {length} {cipher.hex().upper()}\n")
