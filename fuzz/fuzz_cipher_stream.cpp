// Decryption of outside bytes through MBlowfishStream (the category cache's
// cipher layer): any bytes decrypt, in any request sizes, to exactly as many
// bytes, the same whatever the request sizes, and encrypting them again with
// the same key gives back the input. Never a crash, a hang or an exception.
//
// Input: byte 0 picks the key length (0-63, of which 57 and more act as 56),
// byte 1 the request sizes, then the key's bytes, then the ciphertext.
#include "core/MString.h"
#include "io/MCryptoStream.h"
#include "io/MMemoryStream.h"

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

std::vector<uint8_t> Decrypt(const MString& key, const uint8_t* data, size_t size, uint8_t pattern)
{
    MMemoryStream source;
    source.Attach(static_cast<const void*>(data), int32_t(size));
    MBlowfishStream stream(&source, MBufferingStream::kReading);
    stream.SetKey(key);
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(4096);
    for (size_t call = 0;; ++call) {
        // Sizes from 1 to 32 taken from the pattern, or one large request.
        const int32_t request = pattern == 0 ? 4096 : 1 + int32_t((pattern * (call + 1) * 7) % 32);
        const int32_t delivered = stream.Read(buffer.data(), request);
        Check(delivered >= 0 && delivered <= request);
        out.insert(out.end(), buffer.data(), buffer.data() + delivered);
        Check(out.size() <= size);
        if (delivered < request)
            break;
    }
    Check(stream.Read(buffer.data(), 8) == 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 16))
        return 0;
    const size_t keyLength = data[0] % 64;
    const uint8_t pattern = data[1];
    if (size < 2 + keyLength)
        return 0;
    const MString key = MString::From8Bit(reinterpret_cast<const char*>(data + 2), int32_t(keyLength));
    const uint8_t* cipher = data + 2 + keyLength;
    const size_t cipherSize = size - 2 - keyLength;

    const std::vector<uint8_t> plain = Decrypt(key, cipher, cipherSize, pattern);
    Check(plain.size() == cipherSize);
    Check(Decrypt(key, cipher, cipherSize, 0) == plain);

    MMemoryStream target;
    MBlowfishStream stream(&target, MBufferingStream::kWriting);
    stream.SetKey(key);
    for (size_t at = 0; at < plain.size(); at += 13)
        stream.Write(plain.data() + at, int32_t(plain.size() - at < 13 ? plain.size() - at : 13));
    stream.Finish();
    Check(size_t(target.GetSize()) == cipherSize);
    Check(cipherSize == 0 || std::memcmp(target.GetBytes(), cipher, cipherSize) == 0);
    return 0;
}
