#pragma once
// Reads back what the formatter wrote: matches an input text against a
// pattern in the formatter's syntax ("{0},{1}", "{0:04}-{1:02}-{2:02}",
// "{0;.2} dB"), captures the text standing at each placeholder and hands the
// captures out in the order of their numbers, converted to numbers. Numbers
// are read with '.' as the decimal point whatever the process locale.
//
// Input that does not match ends matching early; reads beyond what matched
// leave their variables untouched. A pattern that ends inside a placeholder
// (or names a number outside 0 to 31) throws MException when matching
// reaches it.

#include "core/MFormatPlaceholder.h"
#include "core/MRefCountedObject.h"
#include "core/MString.h"

#include <cstdint>
#include <utility>

struct MStringScannerData {
    struct Capture {
        MString text;      // empty until captured
        uint8_t flags = 0; // MFormatModifiers flags of the placeholder
    };

    int32_t referenceCount = 1;
    Capture captures[kFormatPlaceholderCount];
    MString input;
    int32_t matchedCount = 0; // placeholders reached while matching; reading stops here
    int32_t slotCount = 0;    // highest placeholder number met + 1
    int32_t readIndex = 0;    // number of the next capture to hand out
};

class MStringScanner : public MRefCountedObject<MStringScannerData> {
public:
    MStringScanner(const MString& pattern, const MString& input);
    MStringScanner(const MStringScanner&) = default;
    MStringScanner& operator=(const MStringScanner&) = default;
    ~MStringScanner() override;

    // Always delivers while captures are left: a capture without digits reads
    // as 0. Radix 16 for a placeholder with 'x'.
    MStringScanner& operator>>(long long& value);
    // int64_t is long here: the same read.
    MStringScanner& operator>>(long& value);
    // Delivers only a capture that starts with a number (a lone '-' reads as
    // 0); otherwise stores 0 and stops every later read.
    MStringScanner& operator>>(int& value);
    MStringScanner& operator>>(unsigned short& value);
    MStringScanner& operator>>(unsigned char& value);
    // A capture that starts with no number reads as 0.
    MStringScanner& operator>>(double& value);
    MStringScanner& operator>>(float& value);

    // After int reads, the number of values delivered; otherwise the number
    // of placeholders reached.
    int32_t GetCount() const { return data->matchedCount; }
    // The highest placeholder number met + 1.
    int32_t GetSlotCount() const { return data->slotCount; }
    // The text captured for a placeholder number (empty when none was).
    const MString& GetCapture(int32_t number) const;

private:
    // The capture the next read hands out, or null when reading has stopped.
    const MStringScannerData::Capture* NextCapture() const;
    // Reads the next capture as an integer that must use at least one character.
    bool ReadCountedInteger(int64_t& value);
};

// Two integers joined by "," or ";" (a width-height pair), each 0 when the
// text does not supply it: "640,480", "640;480", "640".
std::pair<int, int> ScanIntPair(const MString& text);
// Two decimal numbers joined the same way (the two-dimensional vector
// editor's text): "0.5,0.25", "0.5;0.25"; a part that is not found is 0.
std::pair<double, double> ParseVector2DText(const MString& text);
