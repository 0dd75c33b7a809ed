#pragma once
// The documents of the cost probes: one element with very many distinct
// attributes in no order, and very many empty elements, as text and packed
// the way hosts and presets keep them.

#include <zlib.h>

#include <time.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace large_xml {

// <root head name0="0" ...> with count attributes whose names come in no
// order (a multiplicative scramble of 0 .. count - 1); each value is the
// name's number modulo 97. head is put in as it is (attributes or nothing).
inline std::string ManyAttributes(const std::string& root, int32_t count, const std::string& head = "",
                                  const std::string& prefix = "p")
{
    std::string text = "<" + root + (head.empty() ? "" : " " + head);
    text.reserve(text.size() + size_t(count) * (prefix.size() + 12) + 2);
    const int64_t modulus = int64_t(count) < 2 ? 1 : int64_t(count);
    char digits[24];
    for (int64_t i = 0; i < count; ++i) {
        // 7919 is prime and does not divide count in any probe, so this visits every number once.
        const int64_t number = i * 7919 % modulus;
        text += ' ';
        text += prefix;
        text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
        text += "=\"";
        text.append(digits, std::to_chars(digits, digits + sizeof digits, number % 97).ptr);
        text += '"';
    }
    return text + "/>";
}

// <root head><e/>...</root> with count empty elements.
inline std::string ManyElements(const std::string& root, int32_t count, const std::string& head = "")
{
    // Doubled, not appended one by one: the probes' millions are made in a few steps.
    const size_t size = size_t(count > 0 ? count : 0) * 4;
    std::string elements = size > 0 ? "<e/>" : "";
    while (elements.size() * 2 <= size)
        elements += elements;
    elements.append(elements, 0, size - elements.size());
    return "<" + root + (head.empty() ? "" : " " + head) + ">" + elements + "</" + root + ">";
}

// <root head> with blanks past what compressed data may unpack to (8 MiB),
// then its end tag: refused for its size alone, at no cost of a tree.
inline std::string PastCompressedBound(const std::string& root, const std::string& head)
{
    const std::string start = "<" + root + " " + head + ">";
    return start + std::string((size_t(8) << 20) + 1, ' ') + "</" + root + ">";
}

// zlib's format at its fastest level: every reader takes any zlib stream.
inline std::string Packed(const std::string& text)
{
    uLongf size = compressBound(uLong(text.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  uLong(text.size()), Z_BEST_SPEED) != Z_OK)
        return std::string();
    packed.resize(size);
    return packed;
}

// The states a host restores in the cost probes of the plug-in libraries,
// each a `settings` element that sets the delay to 16: packed, of 100,000
// attributes (it loads) and one that unpacks past 8 MiB (it is refused);
// plain past 8 MiB, as the plug-in writes a state that large (it loads).
struct LargeState {
    const char* what;
    std::string bytes;
    bool loads;
};
inline std::vector<LargeState> LargeStates()
{
    const std::string delay = "parameterDelay=\"16\"";
    return {
        {"100,000 attributes", Packed(ManyAttributes("settings", 100000, delay, "probe")), true},
        {"unpacking past 8 MB", Packed(PastCompressedBound("settings", delay)), false},
        {"plain, past 8 MB", PastCompressedBound("settings", delay), true},
    };
}

// A read of the large documents takes a fraction of a second; the time-out
// only catches a blow-up (a read of the square of the input took a minute).
// The address sanitizer's checks slow the reader about threefold.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTRUNE_LARGE_XML_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRUNE_LARGE_XML_SANITIZED 1
#endif
#if defined(KESTRUNE_LARGE_XML_SANITIZED)
constexpr double kReadTimeOutSeconds = 4.0;
#else
constexpr double kReadTimeOutSeconds = 1.0;
#endif

// The processor time the calling thread spends in call: what a time-out
// against a blow-up measures, whatever else the machine runs.
template <typename Call>
double ThreadSecondsOf(Call&& call)
{
    auto now = [] {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
    };
    const double start = now();
    call();
    return now() - start;
}

} // namespace large_xml
