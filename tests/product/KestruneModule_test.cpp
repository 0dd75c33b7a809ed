#include "product/KestruneModule.h"

#include "tests/io/ModuleTestSupport.h"

#include "core/MStringList.h"
#include "io/MDataPaths.h"
#include "io/MModule.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kUserRoot = "home/.local/share/Vantrel";

class KestruneModuleTest : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        InstallKestruneModule();
    }
    void TearDown() override
    {
        ReleaseModuleInstance();
        MSetModuleFactory(nullptr);
        DataFoldersTest::TearDown();
    }
};

TEST_F(KestruneModuleTest, TheModuleCarriesTheProductsNameAndDocumentationFolder)
{
    EnsureModuleInstance();
    auto* module = dynamic_cast<Module*>(MGetModule());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Text(module->GetName()), "Vantrel Kestrune");
    EXPECT_EQ(Text(module->GetDocumentationFolderName()), "DocEffects");
    // The window module's initialisation ran too: its services are there.
    EXPECT_EQ(module->GetServiceCount(), 3);
    // The module's own data files lie in one folder named for the product,
    // whatever the library file is called.
    EXPECT_EQ(Text(MModule::GetDataPath_File_User(module, "GlobalConfiguration.xml", true)),
              Path(kUserRoot + "/Vantrel Kestrune/GlobalConfiguration.xml"));
}

// A user of the VST2 and the VST3 plug-ins of earlier releases has a folder
// for each library; the newer of two files of one name is kept for both.
TEST_F(KestruneModuleTest, TheFirstStartMovesTheUserDataOfEarlierReleases)
{
    for (const char* folder : {"libkestrune", "Kestrune", "Vantrel Kestrune"})
        MFile::CreatePath(At(kUserRoot + "/" + folder));
    WriteFile(kUserRoot + "/libkestrune/GlobalConfiguration.xml", "from VST2");
    WriteFile(kUserRoot + "/libkestrune/Window_Editor.winstate", "VST2 window");
    WriteFile(kUserRoot + "/Kestrune/GlobalConfiguration.xml", "from VST3");
    WriteFile(kUserRoot + "/Kestrune/MStyleSettings.xml", "VST3 style");
    WriteFile(kUserRoot + "/Vantrel Kestrune/Window_Editor.winstate", "already here");
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(Path(kUserRoot + "/libkestrune/GlobalConfiguration.xml"),
                                     now - std::chrono::hours(24));

    EnsureModuleInstance();
    EXPECT_EQ(ReadFile(kUserRoot + "/Vantrel Kestrune/GlobalConfiguration.xml"), "from VST3");
    EXPECT_EQ(ReadFile(kUserRoot + "/Vantrel Kestrune/MStyleSettings.xml"), "VST3 style");
    EXPECT_EQ(ReadFile(kUserRoot + "/Vantrel Kestrune/Window_Editor.winstate"), "already here");
    // What did not move stays where it was; the emptied folder is gone.
    EXPECT_EQ(Names(kUserRoot + "/libkestrune"),
              (std::vector<std::string>{"GlobalConfiguration.xml", "Window_Editor.winstate"}));
    EXPECT_EQ(ReadFile(kUserRoot + "/libkestrune/GlobalConfiguration.xml"), "from VST2");
    EXPECT_FALSE(Present(kUserRoot + "/Kestrune"));

    // The next start finds nothing more to move and changes nothing.
    ReleaseModuleInstance();
    EnsureModuleInstance();
    EXPECT_EQ(ReadFile(kUserRoot + "/Vantrel Kestrune/GlobalConfiguration.xml"), "from VST3");
    EXPECT_EQ(ReadFile(kUserRoot + "/libkestrune/Window_Editor.winstate"), "VST2 window");
}

TEST_F(KestruneModuleTest, EarlierFoldersAreTheShippedNamesAndARenamedCopysOwn)
{
    struct Case {
        const char* library;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"/usr/lib/vst/libkestrune.so", {"libkestrune", "Kestrune"}},
        {"/home/u/.vst3/Kestrune.vst3/Contents/x86_64-linux/Kestrune.so", {"libkestrune", "Kestrune"}},
        {"/home/u/.vst/Kestrune-8.10.so", {"libkestrune", "Kestrune", "Kestrune-8.10"}},
        // Any other name may be one of the maker's shared folders.
        {"/home/u/.vst/Menu.so", {"libkestrune", "Kestrune"}},
        {"", {"libkestrune", "Kestrune"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        const MStringList folders = Module::GetEarlierDataFolders(FromUTF8(c.library));
        std::vector<std::string> names;
        for (int32_t i = 0; i < folders.GetCount(); ++i)
            names.push_back(Text(folders[i]));
        std::vector<std::string> expected;
        for (const std::string& folder : c.folders)
            expected.push_back(Path(kUserRoot + "/" + folder));
        EXPECT_EQ(names, expected);
    }
}

}  // namespace
