// The update server's reply body, outside bytes, against a few versions of
// the plug-in: whatever the bytes, the answer is one of the three, a newer
// version is plain short text that compares above the plug-in's, and the
// comparison is a consistent order.
#include "core/MString.h"
#include "editor/MAudioPluginContactMenu.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (const char* own : {"1.0", "2.5.1", "10"}) {
        const MString version(own);
        MString newest;
        const auto answer = MAudioPluginContactMenu::ParseUpdateReply(body, version, newest);
        using Answer = MAudioPluginContactMenu::MUpdateAnswer;
        Check(answer == Answer::kConnectionFailed || answer == Answer::kNoUpdate || answer == Answer::kNewer);
        if (answer == Answer::kNewer) {
            Check(newest.GetLength() <= MAudioPluginContactMenu::kMaximumVersionLength);
            Check(MAudioPluginContactMenu::CompareVersions(newest, version) > 0);
            Check(MAudioPluginContactMenu::CompareVersions(version, newest) < 0);
        } else {
            Check(answer == Answer::kNoUpdate || newest.IsEmpty());
        }
        Check(MAudioPluginContactMenu::CompareVersions(newest, newest) == 0);
    }
    return 0;
}
