#pragma once

#include "core/MString.h"

#include <new>

// The one exception class of the framework. It is thrown by value and caught
// by reference; no code reads the code or the context after catching it, GUI
// commands show the message.
class MException {
public:
    // Exception codes by family.
    enum : int32_t {
        kGeneral = 0,               // bad index, text, size, format or argument; failed allocation
        kNotImplemented = 1,        // the object lacks the operation
        kInvalidArgument = 2,       // an invalid argument value such as a seek origin
        kStreamData = 0x100,        // stream or file data missing, unreadable or unparsable
        kStreamSetup = 0x101,       // a stream failed to be set up
        kStreamNotInitialized = 0x102,
        kSocket = 0x200,
        kHTTP = 0x201,
    };

    MException(const MString& context, const MString& message, int32_t code);
    MException(const MException&) = default;
    MException& operator=(const MException&) = default;
    virtual ~MException();

    const MString& GetContext() const noexcept { return fContext; }
    const MString& GetMessage() const noexcept { return fMessage; }
    int32_t GetCode() const noexcept { return fCode; }

private:
    MString fContext;
    MString fMessage;
    int32_t fCode;
};

// The throwing convention: the message passes through the installed
// translation dictionary (when there is one) and is thrown with an empty
// context.
[[noreturn]] void MThrow(const MString& message, int32_t code = MException::kGeneral);
// The same without translation (index checks, "NULL cannot be released.").
[[noreturn]] void MThrowUntranslated(const MString& message, int32_t code = MException::kGeneral);
// Throws "Out of memory." through MThrow (translated), code 0.
[[noreturn]] void MThrowOutOfMemory();
// Throws "Index out of range." (code 0, untranslated) unless 0 <= index < count.
void MCheckIndex(int32_t index, int32_t count);

// The report sink of the entry-point rule. Without a hook it does nothing in
// release builds and writes the text to standard error in debug builds
// (tests set a hook to see the reports).
void DebugReport(const MString& text);
using MDebugReportHook = void (*)(const MString& text);
// Returns the previous hook; null restores the silent default.
MDebugReportHook SetDebugReportHook(MDebugReportHook hook) noexcept;

// Reports "SYSTEM EXCEPTION! <fullName>" through DebugReport.
void MReportSystemException(const char* fullName) noexcept;
// Debug builds write "<fullName>: dropped: <message>" to standard error, so a
// dropped MException leaves a trace; release builds do nothing. The report
// hook never sees it.
void MTraceDroppedException(const char* fullName, const MException& exception) noexcept;

// The entry-point rule, for every function a host, a timer or a GUI event
// calls: an MException is dropped, any other exception is reported with the
// entry point's full name ("MAudioPlugin::SetParameter"), and the neutral
// value is returned. Nothing leaves.
template <typename Result, typename Body>
Result MEntryPoint(const char* fullName, Body&& body, Result neutral) noexcept
{
    try {
        return static_cast<Result>(body());
    } catch (const MException& exception) {
        MTraceDroppedException(fullName, exception);
    } catch (...) {
        MReportSystemException(fullName);
    }
    return neutral;
}

template <typename Body>
void MEntryPoint(const char* fullName, Body&& body) noexcept
{
    try {
        body();
    } catch (const MException& exception) {
        MTraceDroppedException(fullName, exception);
    } catch (...) {
        MReportSystemException(fullName);
    }
}

// The translated "Out of memory.", made without allocating when even that
// fails (then the text is empty).
MString MOutOfMemoryMessage() noexcept;

// The rule for GUI commands: an MException's message is handed to
// showMessage (the GUI's error box) before it is dropped; a failed
// allocation is shown as "Out of memory." and reported as well.
template <typename Body, typename ShowMessage>
void MEntryPointShowingMessage(const char* fullName, Body&& body, ShowMessage&& showMessage) noexcept
{
    try {
        try {
            body();
        } catch (const MException& exception) {
            showMessage(exception.GetMessage());
        } catch (const std::bad_alloc&) {
            MReportSystemException(fullName);
            showMessage(MOutOfMemoryMessage());
        }
    } catch (const MException& exception) {
        MTraceDroppedException(fullName, exception);
    } catch (...) {
        MReportSystemException(fullName);
    }
}
