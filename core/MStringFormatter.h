#pragma once
// Fills the numbered placeholders of a pattern ("{0} days, {1} hours",
// "{0:04}", "{0;.2} dB", "{+0.2}", "{0x}") with arguments supplied in the
// order of their numbers. The pattern is parsed once, when the formatter is
// made; each argument is then inserted where its placeholder stood. Patterns
// may come from outside (translations, XML): a malformed one throws
// MException, never reads or writes outside its text.

#include "core/MFormatPlaceholder.h"
#include "core/MRefCountedObject.h"
#include "core/MString.h"

#include <cstdint>

struct MStringFormatterData {
    static constexpr int32_t kSlotCount = kFormatPlaceholderCount;
    static constexpr uint8_t kMaximumWidth = MFormatModifiers::kMaximumWidth;

    enum : uint8_t {
        HexadecimalFlag = MFormatModifiers::HexadecimalFlag,
        SignFlag = MFormatModifiers::SignFlag, // "+" before positive numbers
    };

    // The placeholder's modifiers (width and fill apply to integers only),
    // where it stands and its rank there.
    struct Slot : MFormatModifiers {
        int32_t position = -1; // insert position in the result; -1 while the pattern has not named the slot
        int8_t order = 0;      // rank among the slots that share one insert position
    };

    int32_t referenceCount = 1;
    Slot slots[kSlotCount];
    MString text;             // the pattern's literal text with the arguments inserted so far
    int32_t slotCount = 0;    // highest placeholder number named + 1
    int32_t currentArgument = 0;
};

class MStringFormatter : public MRefCountedObject<MStringFormatterData> {
public:
    // Parses the pattern. Throws MException (code 0) when the pattern ends
    // inside a placeholder, names an argument outside 0 to 31 or gives a
    // negative width or precision.
    explicit MStringFormatter(const MString& pattern);
    MStringFormatter(const MStringFormatter&) = default;
    MStringFormatter& operator=(const MStringFormatter&) = default;
    ~MStringFormatter() override;

    // Each operation fills the current argument's placeholder and moves on
    // to the next number. Copies share one record, so every copy sees the
    // argument. An argument the pattern has no placeholder for changes
    // nothing.
    MStringFormatter& AddArgument(const MString& text);
    MStringFormatter& operator<<(const MString& text) { return AddArgument(text); }
    MStringFormatter& operator<<(const char* text) { return AddArgument(MString(text)); }
    // Integers: the placeholder's radix, width, fill and sign.
    MStringFormatter& operator<<(long long value);
    MStringFormatter& operator<<(unsigned long long value);
    MStringFormatter& operator<<(int value) { return *this << static_cast<long long>(value); }
    MStringFormatter& operator<<(long value) { return *this << static_cast<long long>(value); }
    MStringFormatter& operator<<(unsigned value) { return *this << static_cast<unsigned long long>(value); }
    MStringFormatter& operator<<(unsigned long value) { return *this << static_cast<unsigned long long>(value); }
    // Reals: the placeholder's precision and sign; width and fill do not apply.
    MStringFormatter& operator<<(double value);
    // A real with the given digits instead of the placeholder's precision.
    MStringFormatter& AddDouble(int32_t digits, double value);

    // The result: the finished text once every argument is supplied, else
    // the literal text with the arguments supplied so far.
    MString GetText() const;

    // The pattern filled with the arguments in order.
    template <typename... Arguments>
    static MString Format(const MString& pattern, const Arguments&... arguments)
    {
        MStringFormatter formatter(pattern);
        ((void)(formatter << arguments), ...);
        return formatter.GetText();
    }

    // One number into a pattern: the same text as Format, made without a
    // record where the pattern is plain text around one bare "{0}".
    static MString FormatNumber(const MString& pattern, long long value);
    static MString FormatNumber(const MString& pattern, double value);

private:
    // The slot the next argument fills, or null when the pattern has none.
    const MStringFormatterData::Slot* CurrentSlot() const;
    MStringFormatter& Supply(const MString& text);
    MStringFormatter& AddReal(int32_t digits, double value);
};

// "{0} days, {1} hours", "{0} hours, {1} min" or "{0} min, {1} sec".
MString FormatDuration(long long seconds);
// A time given in seconds as milliseconds: "0.050 ms", "12 ms".
MString FormatMilliseconds(double seconds);
// A fraction as percent: "0.50%", "50.0%".
MString FormatPercent(double fraction);
