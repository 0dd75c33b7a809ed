#pragma once
// A test owner on a temporary data folder: its settings are one attribute
// ("value") and one sub-element, and it can be told to refuse or to fail.

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MString.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerT.h"
#include "tests/io/FileTestSupport.h"
#include "tests/support/OwnHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <functional>
#include <string>

#include <ctime>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace presettest {

using ::FromUTF8;
using ::Text;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// A file as an earlier session left it: its time a minute back, so that no
// reader takes it for a file still being written.
inline void SetFileTimeBack(const std::string& path)
{
    timespec times[2] = {{0, UTIME_OMIT}, {}};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= 60;
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        ADD_FAILURE() << "could not set the time of " << path;
}

inline void WriteSettledFile(const std::string& path, const std::string& content)
{
    WriteFile(path, content);
    SetFileTimeBack(path);
}

// Python's canonical XML (C14N 2.0) of files, without whitespace-only
// text, one per line.
inline std::string CanonicalXml(const std::string& first, const std::string& second)
{
    const std::string command = KESTRUNE_PYTHON3 " -c \"import sys, xml.etree.ElementTree as E; "
                                "[print(E.canonicalize(from_file=f, strip_text=True).replace(chr(10), ' ')) "
                                "for f in sys.argv[1:]]\" '" +
                                first + "' '" + second + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, got);
    return out;
}

// A mkdtemp folder removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        root = own_home::MakeTemporaryFolder("kestrune-presets");
    }
    ~TemporaryFolder()
    {
        nftw(
            root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }

    std::string root;
};

struct TestOwner {
    std::string folder;
    std::string value = "0";
    bool refuse = false;
    bool declineSave = false;
    bool throwOnSave = false;
    bool throwAfterStoring = false;   // stores its settings, then throws
    bool declineAfterStoring = false; // stores its settings, then answers false
    bool throwOnLoad = false;
    int loads = 0;
    int postProcessed = 0;
    std::string lastLoaded; // the "value" of the last element handed over
    std::string lastSharedAttribute0;
    bool lastHadActivePresetEdit = false;
    std::function<void()> onSave; // runs as the owner is asked for its settings
};

}  // namespace presettest

template <>
struct MPresetOwnerTraits<presettest::TestOwner> {
    static bool SavePreset(presettest::TestOwner& owner, MXMLItem& preset, int32_t, MControl*, bool)
    {
        if (owner.onSave)
            owner.onSave();
        if (owner.throwOnSave)
            MThrow("The owner failed.");
        if (owner.declineSave)
            return false;
        preset.SetAttribute("value", presettest::FromUTF8(owner.value));
        preset.GetOrCreateSubItem("Settings")->SetAttribute("copy", presettest::FromUTF8(owner.value));
        if (owner.throwAfterStoring)
            MThrow("The owner failed part way.");
        return !owner.declineAfterStoring;
    }
    static bool LoadPreset(presettest::TestOwner& owner, MXMLItem& settings, MControl*)
    {
        ++owner.loads;
        if (owner.throwOnLoad)
            MThrow("The owner failed.");
        owner.lastLoaded = presettest::Text(settings.GetAttribute("value", MString()));
        owner.lastSharedAttribute0 = presettest::Text(settings.GetAttribute("SharedAttribute0", MString()));
        MXMLItem* active = settings.FindFirstSubItem("ActivePreset");
        owner.lastHadActivePresetEdit = active && active->GetAttribute("Edit", MString()) == "1";
        if (owner.refuse)
            return false;
        owner.value = owner.lastLoaded;
        return true;
    }
    static void PostProcessRandomSettings(presettest::TestOwner& owner) { ++owner.postProcessed; }
    static MString GetDataFilePath(presettest::TestOwner& owner, const MString& fileName)
    {
        return presettest::FromUTF8(owner.folder + "/" + presettest::Text(fileName));
    }
};

namespace presettest {

using TestManager = MPresetManagerT<TestOwner>;

// An owner with its manager named "Test" on the folder.
struct OwnedManager {
    explicit OwnedManager(const std::string& folder, const char* name = "Test")
    {
        owner.folder = folder;
        manager.Initialize(&owner, name, nullptr);
    }
    TestOwner owner;
    TestManager manager;
};

}  // namespace presettest
