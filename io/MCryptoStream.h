#pragma once
// Cipher streams: encrypt what is written through them into another stream
// and decrypt what is read from it, in the CBC block framing of
// MBufferingStream. The ciphertext is exactly as long as the plaintext; no
// header, length or key check is stored, so a wrong key yields other bytes
// and the layer above (zlib) reports the damage.
//
//   writing:  MBlowfishStream(&target, kWriting) → SetKey → Write… → Finish
//   reading:  MBlowfishStream(&source, kReading) → SetKey → Read…

#include "io/MBufferingStream.h"

class MString;

class MCryptoStream : public MBufferingStream {
public:
    ~MCryptoStream() override;

    // Default: "set crypto key length" is missing.
    virtual void SetKeyLength(int32_t length);
    // A key from the clock.
    virtual void GenerateKey() = 0;
    virtual void SaveKey(MStream& stream) = 0;
    virtual void LoadKey(MStream& stream) = 0;
    // Default: "set crypto-stream key in text form" is missing.
    virtual void SetKey(const MString& text);

protected:
    using MBufferingStream::MBufferingStream;
};

// Blowfish with a fixed 56-byte key, 8-byte blocks chained by CBC. Each block
// is taken as two 32-bit halves with the least significant byte first (bytes
// 0-3 the left half, 4-7 the right), where the published convention reads
// them most significant byte first.
class MBlowfishStream : public MCryptoStream {
public:
    static constexpr int32_t kKeySize = 56;
    static constexpr int32_t kBlockSize = 8;

    // Sets no key: SetKey, LoadKey or GenerateKey comes before the first
    // Write or Read.
    MBlowfishStream(MStream* stream, int32_t direction);
    ~MBlowfishStream() override;

    void EncodeBlock(const uint8_t* plain, uint8_t* encoded) override;
    void DecodeBlock(const uint8_t* encoded, uint8_t* plain) override;

    // Key bytes from a 64-bit linear congruential sequence seeded with the
    // local date and time in microseconds.
    void GenerateKey() override;
    // The 56 key bytes in one Write.
    void SaveKey(MStream& stream) override;
    // Reads 56 key bytes; bytes a short read does not deliver keep their
    // earlier value.
    void LoadKey(MStream& stream) override;
    // Key byte i = the low 8 bits of character i, for the first 56
    // characters; the rest of the key is zero bytes.
    void SetKey(const MString& text) override;

    // Fills the key from a seed as GenerateKey does from the clock.
    void GenerateKeyFromSeed(uint64_t seed);

private:
    // Sets the tables from the key.
    void ScheduleKey();
    void EncryptHalves(uint32_t& left, uint32_t& right) const;
    void DecryptHalves(uint32_t& left, uint32_t& right) const;
    uint32_t Round(uint32_t half) const;
    // One block, its halves least significant byte first.
    void TransformBlock(const uint8_t* input, uint8_t* output, bool encrypt) const;

    uint8_t fKey[kKeySize] = {};
    uint32_t fP[18];
    uint32_t fS[4][256];
};
