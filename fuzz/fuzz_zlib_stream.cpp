// Decompression of outside bytes through MZLibStream: damaged, cut or foreign
// data ends in an MException, never a crash or a hang; whatever the stream
// accepts, zlib's own one-call inflater accepts with the same bytes, and
// whatever it rejects, that inflater rejects. The bytes are also compressed
// through the stream and must inflate back unchanged.
#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Deflate expands at most about 1032 times.
size_t InflatedBound(size_t size)
{
    return size * 1032 + 64;
}

void CheckDecompression(const uint8_t* data, size_t size)
{
    MMemoryStream source;
    source.Attach(static_cast<const void*>(data), int32_t(size));
    MZLibStream zlib;
    zlib.Init(&source, false, 100);

    static const int32_t kPieces[] = {1, 7, 4096, 100, 65536};
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(65536);
    bool complete = false;
    try {
        for (size_t call = 0;; ++call) {
            const int32_t piece = kPieces[call % 5];
            const int32_t delivered = zlib.Read(buffer.data(), piece);
            Check(delivered >= 0 && delivered <= piece);
            out.insert(out.end(), buffer.data(), buffer.data() + delivered);
            Check(out.size() <= InflatedBound(size));
            if (delivered < piece)
                break;
        }
        complete = true;
        Check(zlib.Read(buffer.data(), 10) == 0);
        Check(zlib.IsEOF());
    } catch (const MException& e) {
        Check(e.GetCode() == MException::kStreamData || e.GetCode() == MException::kGeneral);
    }

    static std::vector<uint8_t> reference;
    if (reference.size() < InflatedBound(size))
        reference.resize(InflatedBound(size));
    uLongf referenceSize = uLongf(reference.size());
    uLong consumed = uLong(size);
    const int result = uncompress2(reference.data(), &referenceSize, data, &consumed);
    Check(complete == (result == Z_OK));
    if (complete)
        Check(referenceSize == out.size() && (out.empty() || std::memcmp(reference.data(), out.data(), out.size()) == 0));
}

void CheckCompression(const uint8_t* data, size_t size)
{
    MMemoryStream target;
    MZLibStream zlib;
    zlib.Init(&target, true, 100);
    for (size_t at = 0; at < size; at += 333)
        zlib.Write(data + at, int32_t(size - at < 333 ? size - at : 333));
    zlib.Finish();
    zlib.Close();

    std::vector<uint8_t> back(size + 1);
    uLongf backSize = uLongf(back.size());
    Check(uncompress(back.data(), &backSize, reinterpret_cast<const Bytef*>(target.GetBytes()), uLong(target.GetSize())) == Z_OK);
    Check(backSize == size && (size == 0 || std::memcmp(back.data(), data, size) == 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    CheckDecompression(data, size);
    CheckCompression(data, size);
    return 0;
}
