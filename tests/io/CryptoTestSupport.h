#pragma once
// Helpers of the cipher and hash stream tests: the generated messages of
// generate_crypto_fixtures.py, hexadecimal text and the fixture files.

#include "StreamTestSupport.h"

#include <fstream>
#include <sstream>

// Byte i is bits 16-23 of the state x = x * 1103515245 + 12345, started at
// the seed and stepped before each byte (the fixture script's generator).
inline std::string GeneratedMessage(size_t length, uint32_t seed)
{
    std::string bytes(length, '\0');
    uint32_t x = seed;
    for (char& byte : bytes) {
        x = x * 1103515245u + 12345u;
        byte = char((x >> 16) & 0xFF);
    }
    return bytes;
}

inline std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

inline std::string FromHex(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += char(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

// The lines of a fixture file in data/crypto/, each split at blanks.
inline std::vector<std::vector<std::string>> ReadFixtureLines(const char* name)
{
    std::ifstream file(std::string(KESTRUNE_TEST_DATA) + "/crypto/" + name);
    EXPECT_TRUE(file.good()) << name;
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word)
            words.push_back(word);
        if (!words.empty())
            lines.push_back(words);
    }
    return lines;
}

// Writes the data into the stream in pieces whose sizes cycle through the
// given list.
inline void WriteInPieces(MStream& stream, const std::string& data, const std::vector<size_t>& pieces)
{
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        size_t piece = std::min(pieces[i % pieces.size()], data.size() - at);
        stream.Write(data.data() + at, int32_t(piece));
        at += piece;
    }
}
