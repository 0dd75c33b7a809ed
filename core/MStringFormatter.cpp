/*
 * Parses a pattern once into a shared record, then fills it argument by argument. The parser
 * copies the literal text, with the placeholders removed, into the record's text, and gives each
 * placeholder number a slot holding its insert position and its rank among slots at that position.
 * Each argument, formatted by its slot's modifiers, is inserted at that position. Later slots
 * standing behind it then move on by its length. FormatNumber skips the record for a plain pattern
 * around one bare "{0}", and the duration, millisecond and percent helpers format through Format.
 */
#include "core/MStringFormatter.h"

#include "core/MException.h"
#include "core/MTranslate.h"

#include <algorithm>
#include <cmath>

namespace {

using Slot = MStringFormatterData::Slot;

// Reads the pattern and collects literal characters in runs, so that each
// run is appended at once.
class PatternParser {
public:
    PatternParser(const MString& pattern, MStringFormatterData& record) : fPattern(pattern), fRecord(record) {}

    void Parse()
    {
        const int32_t length = fPattern.GetLength();
        int32_t index = 0;
        while (index < length) {
            const char16_t unit = fPattern[index];
            // operator[] gives 0 past the end, so a final '{' also counts as opening a
            // placeholder, and index + 1 never reads outside the text.
            if (unit == u'{' && fPattern[index + 1] != u'{') {
                Flush();
                index = ParsePlaceholder(index + 1);
            } else if (unit == u'{' || unit == u'}') {
                // "{{" gives '{'; '}' takes the character after it as a
                // literal whatever it is, and a final '}' ends the text.
                Flush();
                if (index + 1 < length) {
                    fRunStart = index + 1;
                    fRunLength = 1;
                }
                // Skips the brace and the literal after it; the next plain unit extends that run,
                // so "a}}b" gives "a}b" with one run for "}b".
                index += 2;
            } else {
                // Opens a run only when none is pending, so consecutive literals stay one Append.
                if (fRunLength == 0)
                    fRunStart = index;
                ++fRunLength;
                ++index;
            }
        }
        Flush();
    }

private:
    void Flush()
    {
        if (fRunLength == 0)
            return;
        // A borrowed pattern appends its bytes, which Append widens; an owned one appends its
        // units.
        if (const char* bytes = fPattern.Get8BitText())
            fRecord.text.Append(bytes + fRunStart, fRunLength);
        else
            fRecord.text.Append(fPattern.GetUnits() + fRunStart, fRunLength);
        fRunLength = 0;
    }

    // Parses the placeholder whose '{' stands before index; returns the index
    // after its closing '}'.
    int32_t ParsePlaceholder(int32_t index)
    {
        const int32_t number = MReadPlaceholderNumber(fPattern, index);

        Slot& slot = fRecord.slots[number];
        fRecord.slotCount = std::max(fRecord.slotCount, number + 1);
        // The argument goes where the literal text ends now, i.e. before any literal that follows
        // the placeholder.
        slot.position = fRecord.text.GetLength();
        // A number named twice keeps its last position; its order grows by
        // the slots it meets there.
        int32_t order = slot.order;
        // For "{0}{1}", both slots sit at 0: slot 0 gets order 0 and slot 1 meets slot 0 and gets
        // order 1, so filling 0 pushes slot 1 behind it.
        for (int32_t other = 0; other < fRecord.slotCount; ++other) {
            if (other != number && fRecord.slots[other].position == slot.position)
                ++order;
        }
        // Clamped so the count fits the int8_t field.
        slot.order = static_cast<int8_t>(std::min<int32_t>(order, INT8_MAX));

        MReadPlaceholderModifiers(fPattern, index, slot);
        return index;
    }

    const MString& fPattern;
    MStringFormatterData& fRecord;
    int32_t fRunStart = 0;
    int32_t fRunLength = 0;
};

} // namespace

MStringFormatter::MStringFormatter(const MString& pattern) : MRefCountedObject(new MStringFormatterData)
{
    // The parser lives only for this call; it keeps references to the pattern and the record.
    PatternParser(pattern, *data).Parse();
}

MStringFormatter::~MStringFormatter() = default;

const MStringFormatterData::Slot* MStringFormatter::CurrentSlot() const
{
    const int32_t current = data->currentArgument;
    // Null once the argument number reaches slotCount, or for a number below it that the pattern
    // never named (position still -1).
    if (current >= data->slotCount || data->slots[current].position < 0)
        return nullptr;
    return &data->slots[current];
}

MStringFormatter& MStringFormatter::Supply(const MString& text)
{
    if (const Slot* slot = CurrentSlot()) {
        data->text.Insert(slot->position, text);
        // Later arguments behind this one, and those queued at the same
        // position after it, move on by the inserted length.
        const int32_t length = text.GetLength();
        // Earlier numbers are already filled and stay put. For "{1}-{0}", text "-": 0 inserts "x"
        // at 1 giving "-x", and slot 1 at 0 stays, so 1 then gives "y-x".
        for (int32_t other = data->currentArgument + 1; other < data->slotCount; ++other) {
            Slot& later = data->slots[other];
            if (later.position > slot->position || (later.position == slot->position && later.order > slot->order))
                later.position += length;
        }
    }
    // Capped at kSlotCount, so slots is never indexed past its end however many arguments come.
    if (data->currentArgument < MStringFormatterData::kSlotCount)
        ++data->currentArgument;
    return *this;
}

MStringFormatter& MStringFormatter::AddArgument(const MString& text)
{
    return Supply(text);
}

MStringFormatter& MStringFormatter::operator<<(long long value)
{
    const Slot* slot = CurrentSlot();
    if (!slot)
        return Supply(MString());
    const int32_t radix = (slot->flags & MStringFormatterData::HexadecimalFlag) ? 16 : 10;
    MString text = MString::FromInteger(value, radix, static_cast<int8_t>(slot->width), char16_t(slot->fill));
    // Only values of 1 and more get '+'; zero and negatives keep their own text.
    if ((slot->flags & MStringFormatterData::SignFlag) && value >= 1)
        text.InsertChar(0, u'+');
    return Supply(text);
}

MStringFormatter& MStringFormatter::operator<<(unsigned long long value)
{
    const Slot* slot = CurrentSlot();
    if (!slot)
        return Supply(MString());
    const int32_t radix = (slot->flags & MStringFormatterData::HexadecimalFlag) ? 16 : 10;
    MString text = MString::FromUnsigned(value, radix, static_cast<int8_t>(slot->width), char16_t(slot->fill));
    // Any nonzero unsigned value counts as positive here.
    if ((slot->flags & MStringFormatterData::SignFlag) && value != 0)
        text.InsertChar(0, u'+');
    return Supply(text);
}

MStringFormatter& MStringFormatter::operator<<(double value)
{
    const Slot* slot = CurrentSlot();
    // With no slot the precision is irrelevant, because AddReal then supplies an empty text.
    return AddReal(slot ? slot->precision : 0, value);
}

MStringFormatter& MStringFormatter::AddDouble(int32_t digits, double value)
{
    return AddReal(digits, value);
}

MStringFormatter& MStringFormatter::AddReal(int32_t digits, double value)
{
    const Slot* slot = CurrentSlot();
    if (!slot)
        return Supply(MString());
    MString text = MString::FromDouble(value, digits);
    // Values at or below 1e-20, zero included, get no '+'.
    if ((slot->flags & MStringFormatterData::SignFlag) && value > 1e-20)
        text.InsertChar(0, u'+');
    return Supply(text);
}

namespace {

// The index of the '{' of a pattern that is brace-free text around one bare
// "{0}", else -1 (any other brace needs the parser).
int32_t FindLoneBarePlaceholder(const MString& pattern)
{
    const int32_t length = pattern.GetLength();
    int32_t found = -1;
    for (int32_t index = 0; index < length; ++index) {
        const char16_t unit = pattern[index];
        if (unit != u'{' && unit != u'}')
            continue;
        // A second brace, any '}' outside "{0}", or a '{' not followed by "0}" (such as "{{" or
        // "{0x}") sends the pattern to the full parser.
        if (found >= 0 || unit == u'}' || index + 2 >= length || pattern[index + 1] != u'0' ||
            pattern[index + 2] != u'}')
            return -1;
        found = index;
        index += 2;
    }
    return found;
}

void AppendPatternRun(MString& text, const MString& pattern, int32_t start, int32_t count)
{
    if (count <= 0)
        return;
    if (const char* bytes = pattern.Get8BitText())
        text.Append(bytes + start, count);
    else
        text.Append(pattern.GetUnits() + start, count);
}

MString SurroundWithPattern(const MString& pattern, int32_t at, const MString& argument)
{
    const int32_t length = pattern.GetLength();
    // A length of 3 means the pattern is exactly "{0}", so the argument is the whole result.
    if (length == 3)
        return argument;
    MString text;
    AppendPatternRun(text, pattern, 0, at);
    text += argument;
    AppendPatternRun(text, pattern, at + 3, length - at - 3);
    return text;
}

} // namespace

MString MStringFormatter::FormatNumber(const MString& pattern, long long value)
{
    const int32_t at = FindLoneBarePlaceholder(pattern);
    if (at < 0)
        return Format(pattern, value);
    return SurroundWithPattern(pattern, at, MString::FromInteger(value));
}

MString MStringFormatter::FormatNumber(const MString& pattern, double value)
{
    const int32_t at = FindLoneBarePlaceholder(pattern);
    if (at < 0)
        return Format(pattern, value);
    // The precision of default modifiers is the one a bare "{0}" would carry.
    return SurroundWithPattern(pattern, at, MString::FromDouble(value, MFormatModifiers().precision));
}

MString MStringFormatter::GetText() const
{
    return data->text;
}

MString FormatDuration(long long seconds)
{
    // Division truncates toward zero, so remainder and hours share the sign of seconds. For 90061:
    // days 1, remainder 3661, hours 1, giving "1 days, 1 hours".
    const long long days = seconds / 86400;
    const long long remainder = seconds - days * 86400;
    const long long hours = remainder / 3600;
    // Negative durations mirror positive ones, so a day or more still shows
    // days and hours.
    if (seconds >= 86400 || seconds <= -86400)
        return MStringFormatter::Format(MTranslateMessage("{0} days, {1} hours"), days, hours);
    // For -3700: days 0, remainder -3700, hours -1, minutes (-100)/60 = -1. For 125 the last
    // branch gives 2 min, 5 sec.
    if (remainder >= 3600 || remainder <= -3600)
        return MStringFormatter::Format(MTranslateMessage("{0} hours, {1} min"), hours, (remainder - hours * 3600) / 60);
    const long long minutes = remainder / 60;
    return MStringFormatter::Format(MTranslateMessage("{0} min, {1} sec"), minutes, remainder - 60 * minutes);
}

MString FormatMilliseconds(double seconds)
{
    const double magnitude = std::fabs(seconds);
    // Magnitudes below 1e-20 print as "0 ms" whatever their sign.
    if (magnitude < 1e-20)
        return "0 ms";
    const double milliseconds = seconds * 1000;
    MString text;
    // Smaller times keep more decimals: 0.00005 s becomes 0.050 with three digits after the point.
    if (magnitude < 0.0001) {
        text = MString::FromDouble(milliseconds, 3);
    } else if (magnitude < 0.001) {
        text = MString::FromDouble(milliseconds, 2);
    } else if (magnitude < 0.01) {
        text = MString::FromDouble(milliseconds, 1);
    } else {
        // Halves round up; a whole double prints exactly with no decimals,
        // whatever its size.
        double whole = std::floor(milliseconds);
        // 12.5 ms floors to 12, then rounds up to 13; -12.5 floors to -13, then gives -12.
        if (milliseconds - whole >= 0.5)
            whole += 1;
        text = MString::FromDouble(whole, 0);
    }
    text += " ms";
    return text;
}

MString FormatPercent(double fraction)
{
    // Fractions of magnitude below 1% use two decimal digits, the others one.
    const char* pattern = std::fabs(fraction) < 0.01 ? "{0.2}%" : "{0.1}%";
    return MStringFormatter::Format(pattern, fraction * 100);
}
