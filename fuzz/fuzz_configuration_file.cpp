// A configuration file from outside bytes (hand-edited, damaged, cut short,
// another program's): it is read whole, or kept aside byte for byte with
// one notice for the user, never left half read; what is read is written
// back and read again whole.
#include "fuzz/FileFuzzSupport.h"

#include "core/MException.h"
#include "io/MConfigurationFile.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include <vector>

namespace {

void ConfigurationFuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string path = FuzzFileFolder() + "/Configuration.xml";
    const std::string kept = path + ".damaged-1";
    WriteFuzzFile(path, data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MXMLItem item;
    const MString name = FuzzPath(path);
    const MConfigurationRead read = ReadConfigurationFile(name, item);
    const std::vector<MKeptConfigurationFile> told = TakeKeptConfigurationFiles();
    if (read == MConfigurationRead::kKeptAside) {
        ConfigurationFuzzCheck(!ReadFuzzFile(path) && ReadFuzzFile(kept) == bytes);
        ConfigurationFuzzCheck(told.size() == 1 && FuzzPathText(told[0].movedTo) == kept);
        ConfigurationFuzzCheck(!told[0].message.IsEmpty() && !DescribeKeptConfigurationFiles(told).IsEmpty());
        ConfigurationFuzzCheck(item.name.IsEmpty() && item.GetAttributeCount() == 0 && item.GetSubItemCount() == 0);
        std::remove(kept.c_str());
        return 0;
    }
    // A file this process wrote always opens.
    ConfigurationFuzzCheck(read == MConfigurationRead::kLoaded && told.empty());
    ConfigurationFuzzCheck(ReadFuzzFile(path) == bytes);
    ConfigurationFuzzCheck(!item.name.IsEmpty());
    try {
        item.SaveToFile(name, false, "utf-8");
    } catch (const MException&) {
        return 0; // names the writer refuses (an empty attribute name)
    }
    MXMLItem again;
    ConfigurationFuzzCheck(ReadConfigurationFile(name, again) == MConfigurationRead::kLoaded);
    ConfigurationFuzzCheck(again.name == item.name && again.GetSubItemCount() == item.GetSubItemCount());
    return 0;
}
