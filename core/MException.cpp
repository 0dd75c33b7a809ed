#include "core/MException.h"

#include "core/MTranslate.h"

#include <atomic>

namespace {

std::atomic<MDebugReportHook> gDebugReportHook{nullptr};

// Puts the one argument in place of "{0}". The entry-point report is the
// only text formatted here, before the string formatter is at hand.
MString FormatWithArgument(const MString& pattern, const MString& argument)
{
    MString text(pattern);
    const int32_t at = text.FindExact("{0}");
    if (at >= 0) {
        text.Delete(at, 3);
        text.Insert(at, argument);
    }
    return text;
}

} // namespace

MException::MException(const MString& context, const MString& message, int32_t code)
    : fContext(context), fMessage(message), fCode(code)
{
}

MException::~MException() = default;

void MThrow(const MString& message, int32_t code)
{
    throw MException(MString(), MTranslateMessage(message), code);
}

void MThrowUntranslated(const MString& message, int32_t code)
{
    throw MException(MString(), message, code);
}

void MCheckIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        MThrowUntranslated("Index out of range.");
}

void DebugReport(const MString& text)
{
    if (const MDebugReportHook hook = gDebugReportHook.load(std::memory_order_acquire))
        hook(text);
}

MDebugReportHook SetDebugReportHook(MDebugReportHook hook) noexcept
{
    return gDebugReportHook.exchange(hook, std::memory_order_acq_rel);
}

void MReportSystemException(const char* fullName) noexcept
{
    try {
        MString name;
        name.CopyFrom8Bit(fullName);
        DebugReport(FormatWithArgument("SYSTEM EXCEPTION! {0}", name));
    } catch (...) {
        // The report is diagnosis only; nothing may leave an entry point.
    }
}
