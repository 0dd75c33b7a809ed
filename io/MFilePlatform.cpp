/*
 * Turns paths into the UTF-8 and UTF-16 forms the platform file calls take, makes hidden names for
 * new objects, and builds the translated messages and exceptions the file streams throw. Resolve
 * goes through ToUTF8, so a path holding a zero unit is refused before FSPathMakeRef sees it.
 */
#include "io/MFilePlatform.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include <unistd.h>

namespace MFilePlatform {

bool ToUTF8(const MString& path, std::string& out)
{
    const MCHARBuffer bytes = path.ToUTF8(false);
    const char* text = bytes.GetBytes();
    const size_t size = size_t(bytes.GetSize());
    // The size check keeps memchr off an empty buffer, whose pointer may be null; a zero byte
    // inside a non-empty one would end the platform's C string early.
    if (size && std::memchr(text, 0, size))
        return false;
    out.assign(text ? text : "", size);
    return true;
}

bool Resolve(const MString& path, FSRef& ref, bool* isDirectory)
{
    std::string bytes;
    return ToUTF8(path, bytes) &&
           FSPathMakeRef(reinterpret_cast<const uint8_t*>(bytes.c_str()), &ref, isDirectory) == noErr;
}

MString FreshHiddenName()
{
    // The process, a counter and the clock: no other save picks the name.
    static std::atomic<uint64_t> counter{0};
    const uint64_t ticks = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    // The counter makes two calls within one clock tick differ, and the process id shifted into
    // the high bits keeps processes apart.
    const uint64_t mixed = (ticks * 0x9E3779B97F4A7C15ull) ^ (uint64_t(getpid()) << 40) ^ counter.fetch_add(1);
    return MString(".vantrel-save-") + MString::FromUnsigned(mixed, 16, 16, u'0');
}

// text is declared before buffer, so it exists when the buffer is made from it, and units points
// into that buffer's storage.
Name::Name(const MString& name) : text(name), buffer(text.ToWCHARBuffer(false))
{
    units = buffer.GetPointer();
    length = UniCharCount(buffer.GetCount());
}

MString SystemErrorText(int error)
{
    const std::string text = std::error_code(error, std::generic_category()).message();
    return MStringFromPlatformText(text.c_str());
}

MString OpenFailureMessage(const MString& path, bool create)
{
    return MStringFormatter::Format(
        MTranslateMessage(create ? "File \"{0}\" could not be created. Make sure there is no write-protected file "
                                   "already existing."
                                 : "File \"{0}\" could not be open. Make sure it exists."),
        path);
}

void ThrowOpenFailure(const MString& path, bool create)
{
    throw MException(MString(), OpenFailureMessage(path, create), MException::kStreamSetup);
}

void ThrowNotInitialized()
{
    MThrow("File stream is not initialized.", MException::kStreamNotInitialized);
}

void ThrowReadFailure(const MString& path)
{
    MThrowFormatted(MException::kStreamData, "Error reading from file \"{0}\".", path);
}

void ThrowWriteFailure(const MString& path)
{
    MThrowFormatted(MException::kStreamData, "Error writing to file \"{0}\". Probably disk full.", path);
}

void ThrowSeekFailure()
{
    MThrow("Could not perform file seek.", MException::kStreamData);
}

}  // namespace MFilePlatform
