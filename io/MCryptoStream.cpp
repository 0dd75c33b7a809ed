/*
 * Blowfish encryption inside MBufferingStream's block framing. The constructor installs the CBC
 * processor and 8-byte block sizes, and each block passes through TransformBlock, which runs
 * EncryptHalves or DecryptHalves over the P and S tables. ScheduleKey derives those tables from
 * the 56-byte key, and SetKey, LoadKey and GenerateKeyFromSeed each end by calling it.
 */
#include "io/MCryptoStream.h"

#include "core/MDateTime.h"
#include "core/MRandom.h"
#include "core/MString.h"
#include "io/MBlowfishTables.h"
#include "io/MByteOrder.h"

#include <cstring>

MCryptoStream::~MCryptoStream() = default;

void MCryptoStream::SetKeyLength(int32_t)
{
    ThrowNotImplemented("set crypto key length");
}

void MCryptoStream::SetKey(const MString&)
{
    ThrowNotImplemented("set crypto-stream key in text form");
}

MBlowfishStream::MBlowfishStream(MStream* stream, int32_t direction) : MCryptoStream(stream, direction)
{
    SetProcessor(std::make_unique<CBCBlockModification>());
    SetBlockSizes(kBlockSize, kBlockSize);
    // Until a key is set the tables hold the unkeyed initial values.
    std::memcpy(fP, kBlowfishInitialP, sizeof fP);
    std::memcpy(fS, kBlowfishInitialS, sizeof fS);
}

MBlowfishStream::~MBlowfishStream() = default;

uint32_t MBlowfishStream::Round(uint32_t half) const
{
    // The four bytes of the half, most significant first, index the four S boxes; their entries
    // are added, xored and added modulo 2^32.
    return ((fS[0][half >> 24] + fS[1][(half >> 16) & 0xFF]) ^ fS[2][(half >> 8) & 0xFF]) + fS[3][half & 0xFF];
}

void MBlowfishStream::EncryptHalves(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    // Sixteen rounds, two per pass, with the halves trading roles each round; the final step
    // undoes the last exchange and whitens with P[16] and P[17].
    for (int i = 0; i < 16; i += 2) {
        l ^= fP[i];
        r ^= Round(l);
        r ^= fP[i + 1];
        l ^= Round(r);
    }
    left = r ^ fP[17];
    right = l ^ fP[16];
}

void MBlowfishStream::DecryptHalves(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    // The same rounds with P taken from 17 downward, so EncryptHalves is undone exactly; P[0] and
    // P[1] whiten last.
    for (int i = 17; i > 1; i -= 2) {
        l ^= fP[i];
        r ^= Round(l);
        r ^= fP[i - 1];
        l ^= Round(r);
    }
    left = r ^ fP[0];
    right = l ^ fP[1];
}

void MBlowfishStream::TransformBlock(const uint8_t* input, uint8_t* output, bool encrypt) const
{
    uint32_t left = LoadLittleEndian32(input);
    uint32_t right = LoadLittleEndian32(input + 4);
    if (encrypt)
        EncryptHalves(left, right);
    else
        DecryptHalves(left, right);
    StoreLittleEndian32(left, output);
    StoreLittleEndian32(right, output + 4);
}

void MBlowfishStream::EncodeBlock(const uint8_t* plain, uint8_t* encoded)
{
    TransformBlock(plain, encoded, true);
}

void MBlowfishStream::DecodeBlock(const uint8_t* encoded, uint8_t* plain)
{
    TransformBlock(encoded, plain, false);
}

void MBlowfishStream::ScheduleKey()
{
    // Reset to the initial tables first, so a new key is never mixed into the tables of an earlier
    // one.
    std::memcpy(fP, kBlowfishInitialP, sizeof fP);
    std::memcpy(fS, kBlowfishInitialS, sizeof fS);
    int32_t at = 0;
    // Each P entry is xored with four key bytes, the first one most significant; at wraps at 56,
    // so the 18 entries use 72 bytes: key bytes 0 to 55, then 0 to 15 again.
    for (uint32_t& entry : fP) {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word = word << 8 | fKey[at];
            at = (at + 1) % kKeySize;
        }
        entry ^= word;
    }
    // An all-zero block is encrypted again and again, and each result replaces the next two
    // entries, first of P and then of each S box: 9 + 512 = 521 encryptions, each using the tables
    // as changed so far.
    uint32_t left = 0;
    uint32_t right = 0;
    for (int i = 0; i < 18; i += 2) {
        EncryptHalves(left, right);
        fP[i] = left;
        fP[i + 1] = right;
    }
    for (auto& box : fS) {
        for (int i = 0; i < 256; i += 2) {
            EncryptHalves(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

void MBlowfishStream::GenerateKey()
{
    GenerateKeyFromSeed(uint64_t(MDateTime::GetCurrentWithMicroseconds().ToMicroseconds()));
}

void MBlowfishStream::GenerateKeyFromSeed(uint64_t seed)
{
    // Each key byte is the low 8 bits of the next step from the mixed seed, so the same seed
    // always gives the same key.
    uint64_t x = MRandom::Mix(seed);
    for (uint8_t& byte : fKey) {
        x = MRandom::Step(x);
        byte = uint8_t(x);
    }
    ScheduleKey();
}

void MBlowfishStream::SaveKey(MStream& stream)
{
    stream.Write(fKey, kKeySize);
}

void MBlowfishStream::LoadKey(MStream& stream)
{
    uint8_t loaded[kKeySize];
    // Only the count actually delivered, capped at 56 and none for zero or less, is copied back
    // over the key, so undelivered bytes keep their value; the tables are rescheduled either way.
    std::memcpy(loaded, fKey, kKeySize);
    int32_t held = 0;
    int32_t delivered = stream.Read(loaded, kKeySize);
    if (delivered > 0)
        held = delivered < kKeySize ? delivered : kKeySize;
    std::memcpy(fKey, loaded, size_t(held));
    ScheduleKey();
}

void MBlowfishStream::SetKey(const MString& text)
{
    // Zeroed first, so a short text leaves zeros after it: "abc" gives 'a', 'b', 'c' and 53 zero
    // bytes.
    std::memset(fKey, 0, kKeySize);
    const int32_t length = text.GetLength() < kKeySize ? text.GetLength() : kKeySize;
    for (int32_t i = 0; i < length; ++i)
        fKey[i] = uint8_t(text[i]);
    ScheduleKey();
}
