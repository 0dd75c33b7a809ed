#include "core/MStringScanner.h"

#include "core/MException.h"
#include "core/MUnitClasses.h"

#include <algorithm>

namespace {

using Capture = MStringScannerData::Capture;


// Captures the text at the placeholder whose number starts at `index` (just
// after its '{'); `position` is the input position. Both move past what the
// placeholder took.
void CapturePlaceholder(const MString& pattern, int32_t& index, MStringScannerData& record, int32_t& position)
{
    const int32_t number = MReadPlaceholderNumber(pattern, index);
    record.slotCount = std::max(record.slotCount, number + 1);
    ++record.matchedCount;

    Capture& capture = record.captures[number];
    MFormatModifiers modifiers;
    modifiers.flags = capture.flags;
    MReadPlaceholderModifiers(pattern, index, modifiers);
    capture.flags = modifiers.flags;

    // The capture stops where the pattern's next literal could match: at a
    // blank or control character when the pattern goes on with one (or ends),
    // else at that character. "}c" stands for the literal c.
    char16_t stop = pattern[index];
    if (stop == u'}')
        stop = pattern[index + 1];
    const MString& input = record.input;
    int32_t end = position;
    if (IsBlankUnit(stop)) {
        while (!IsBlankUnit(input[end]))
            ++end;
    } else {
        while (input[end] != 0 && input[end] != stop)
            ++end;
    }
    capture.text = input.Mid(position, end - position);
    position = end;
}

// Matches the record's input against the pattern. A character read past the
// end of either text is 0, which ends matching.
void Match(const MString& pattern, MStringScannerData& record)
{
    const MString& input = record.input;
    int32_t index = 0;
    int32_t position = 0;
    for (;;) {
        const char16_t unit = pattern[index];
        if (unit == 0 || input[position] == 0)
            return;
        char16_t literal;
        if (unit == u'{' && pattern[index + 1] != u'{') {
            ++index;
            CapturePlaceholder(pattern, index, record, position);
            continue;
        }
        if (unit == u'{' || unit == u'}') {
            // "{{" is a literal '{'; '}' takes the character after it as a
            // literal, and a final '}' ends the pattern.
            literal = pattern[index + 1];
            index += 2;
            if (literal == 0)
                return;
        } else {
            literal = unit;
            ++index;
        }

        if (!IsBlankUnit(literal)) {
            if (input[position] != literal)
                return;
            ++position;
            continue;
        }
        // Any run of blanks or control characters matches any other run.
        if (!IsBlankUnit(input[position]))
            return;
        while (pattern[index] != 0 && IsBlankUnit(pattern[index]))
            ++index;
        while (input[position] != 0 && IsBlankUnit(input[position]))
            ++position;
    }
}

// The capture as an integer, with the number of its characters used.
int64_t ReadInteger(const Capture& capture, int32_t& consumed)
{
    const int32_t radix = (capture.flags & MFormatModifiers::HexadecimalFlag) ? 16 : 10;
    // A placeholder with '+' was written with "+" before positive numbers.
    if ((capture.flags & MFormatModifiers::SignFlag) && capture.text[0] == u'+')
        return capture.text.Mid(1, capture.text.GetLength() - 1).ToInteger(radix, &consumed);
    return capture.text.ToInteger(radix, &consumed);
}

} // namespace

MStringScanner::MStringScanner(const MString& pattern, const MString& input) : MRefCountedObject(new MStringScannerData)
{
    data->input = input;
    Match(pattern, *data);
}

MStringScanner::~MStringScanner() = default;

const MString& MStringScanner::GetCapture(int32_t number) const
{
    MCheckIndex(number, kFormatPlaceholderCount);
    return data->captures[number].text;
}

const Capture* MStringScanner::NextCapture() const
{
    const int32_t index = data->readIndex;
    if (index >= data->matchedCount || index >= kFormatPlaceholderCount)
        return nullptr;
    return &data->captures[index];
}

MStringScanner& MStringScanner::operator>>(long long& value)
{
    if (const Capture* capture = NextCapture()) {
        int32_t consumed = 0;
        value = ReadInteger(*capture, consumed);
        ++data->readIndex;
    }
    return *this;
}

MStringScanner& MStringScanner::operator>>(long& value)
{
    long long wide = value;
    *this >> wide;
    value = static_cast<long>(wide);
    return *this;
}

bool MStringScanner::ReadCountedInteger(int64_t& value)
{
    const Capture* capture = NextCapture();
    if (!capture)
        return false;
    int32_t consumed = 0;
    value = ReadInteger(*capture, consumed);
    if (consumed > 0) {
        ++data->readIndex;
    } else {
        // A capture without a number delivers 0 and ends reading.
        value = 0;
        data->matchedCount = data->readIndex;
    }
    return true;
}

MStringScanner& MStringScanner::operator>>(int& value)
{
    int64_t number;
    if (ReadCountedInteger(number))
        value = static_cast<int>(number);
    return *this;
}

MStringScanner& MStringScanner::operator>>(unsigned short& value)
{
    int64_t number;
    if (ReadCountedInteger(number))
        value = static_cast<unsigned short>(number);
    return *this;
}

MStringScanner& MStringScanner::operator>>(unsigned char& value)
{
    int64_t number;
    if (ReadCountedInteger(number))
        value = static_cast<unsigned char>(number);
    return *this;
}

MStringScanner& MStringScanner::operator>>(double& value)
{
    if (const Capture* capture = NextCapture()) {
        value = capture->text.ToDouble();
        ++data->readIndex;
    }
    return *this;
}

MStringScanner& MStringScanner::operator>>(float& value)
{
    double number;
    if (NextCapture()) {
        *this >> number;
        value = static_cast<float>(number);
    }
    return *this;
}

namespace {

// "{0},{1}" first; when that does not yield exactly two fields, "{0};{1}".
template <typename Number>
std::pair<Number, Number> ScanNumberPair(const MString& text)
{
    std::pair<Number, Number> pair(0, 0);
    MStringScanner comma("{0},{1}", text);
    comma >> pair.first >> pair.second;
    if (comma.GetCount() != 2) {
        MStringScanner semicolon("{0};{1}", text);
        semicolon >> pair.first >> pair.second;
    }
    return pair;
}

}  // namespace

std::pair<int, int> ScanIntPair(const MString& text)
{
    return ScanNumberPair<int>(text);
}

std::pair<double, double> ParseVector2DText(const MString& text)
{
    return ScanNumberPair<double>(text);
}
