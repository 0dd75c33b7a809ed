/*
 * Implements the framework's exception type, its throw helpers and the debug report sink. MThrow
 * translates the message before throwing, while MThrowUntranslated throws it as given. DebugReport
 * hands text to an atomically swappable hook, or writes it to standard error in debug builds when
 * no hook is set. The two report functions catch everything, so the entry-point templates stay
 * noexcept.
 */
#include "core/MException.h"

#include "core/MBuffer.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"

#include <atomic>
#include <cstdio>

namespace {

// Atomic so a hook can be swapped while other threads report; the acquire load pairs with the
// exchange in SetDebugReportHook.
std::atomic<MDebugReportHook> gDebugReportHook{nullptr};

#ifndef NDEBUG
void WriteToStandardError(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(true);
    std::fprintf(stderr, "%s\n", bytes.GetPointer());
    std::fflush(stderr);
}
#endif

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

void MThrowOutOfMemory()
{
    MThrow("Out of memory.");
}

MString MOutOfMemoryMessage() noexcept
{
    try {
        // Translation may itself allocate and throw; the empty text is the fallback.
        return MTranslateMessage(MString("Out of memory."));
    } catch (...) {
        return MString();
    }
}

void MCheckIndex(int32_t index, int32_t count)
{
    // With count 3, index 3 throws; with count 0, every index throws.
    if (index < 0 || index >= count)
        MThrowUntranslated("Index out of range.");
}

void DebugReport(const MString& text)
{
    if (const MDebugReportHook hook = gDebugReportHook.load(std::memory_order_acquire))
        hook(text);
#ifndef NDEBUG
    else
        WriteToStandardError(text);
#endif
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
        DebugReport(MStringFormatter::Format("SYSTEM EXCEPTION! {0}", name));
    } catch (...) {
        // The report is diagnosis only; nothing may leave an entry point.
    }
}

void MTraceDroppedException([[maybe_unused]] const char* fullName, [[maybe_unused]] const MException& exception) noexcept
{
#ifndef NDEBUG
    try {
        MString name;
        name.CopyFrom8Bit(fullName);
        // Goes straight to standard error, bypassing any installed hook.
        WriteToStandardError(MStringFormatter::Format("{0}: dropped: {1}", name, exception.GetMessage()));
    } catch (...) {
        // The trace is diagnosis only; nothing may leave an entry point.
    }
#endif
}
