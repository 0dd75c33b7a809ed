#pragma once
// A zlib stream of zeros that unpacks to far more than it takes: the same
// flushed block of a mebibyte of zeros over and over (each block is
// byte-aligned and needs nothing before it), then an empty last block and
// the Adler-32 of all those zeros. A gibibyte takes about a megabyte, made
// in milliseconds.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace compression_bomb {

// The compressed bytes of `mebibytes` MiB of zeros; empty when zlib fails.
inline std::string Zeros(int64_t mebibytes)
{
    const std::vector<unsigned char> zeros(size_t(1) << 20, 0);
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return std::string();
    auto run = [&](const unsigned char* input, size_t size, int flush) {
        std::string out;
        stream.next_in = const_cast<unsigned char*>(input);
        stream.avail_in = uInt(size);
        unsigned char buffer[16384];
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
        return out;
    };
    // The first holds the header; the second is the block that repeats.
    const std::string first = run(zeros.data(), zeros.size(), Z_FULL_FLUSH);
    const std::string block = run(zeros.data(), zeros.size(), Z_FULL_FLUSH);
    std::string last = run(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    if (mebibytes < 2 || last.size() < 4)
        return std::string();
    std::string bomb = first;
    bomb.reserve(first.size() + block.size() * size_t(mebibytes - 1) + last.size());
    for (int64_t i = 1; i < mebibytes; ++i)
        bomb += block;
    // The Adler-32 of n zeros: the first sum stays 1, the second is n.
    const uint64_t count = uint64_t(mebibytes) << 20;
    const uint32_t adler = uint32_t((count % 65521) << 16 | 1);
    last.resize(last.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        last += char((adler >> shift) & 0xFF);
    return bomb + last;
}

}  // namespace compression_bomb
