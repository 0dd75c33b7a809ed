#include "io/MDataPaths.h"

#include "ModuleTestSupport.h"

#include "core/MPath.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"

#include <string>

namespace {

const std::string kUserRoot = "home/.local/share/Vantrel";
const std::string kMachineRoot = "system/usr/local/share/Vantrel";

TEST_F(DataFoldersTest, SpecialFoldersLieUnderTheirRootsAndOnlyTheMakersAreMade)
{
    struct Case {
        int32_t index;
        std::string place;
        bool made;
    };
    const Case cases[] = {
        {0, kMachineRoot, true},
        {1, kUserRoot, true},
        {2, "home", true}, // exists already; never made by the query
        {3, "system/usr/local/share/Documents", false},
        {4, "home/Documents", false},
        {5, "system/opt", false},
        {6, "system/usr/lib", false},
        {7, kMachineRoot + "/Menu", true},
        {8, kUserRoot + "/Menu", true},
        {9, kMachineRoot + "/Menu", true},
        {10, kUserRoot + "/Menu", true},
        {11, "home/Desktop", false},
        {12, "home/Desktop", false},
        {13, "system/usr/share/fonts", false},
        {14, "system/usr/local/share/fonts", false},
        {15, "home/Downloads", false},
        {16, "home/Music", false},
        {17, "home/Videos", false},
        {18, "home/Pictures", false},
        {19, kMachineRoot + "/tmp", true},
        {20, kUserRoot + "/!temp", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(c.index)), Path(c.place));
        EXPECT_EQ(IsFolder(c.place), c.made);
    }
    // Nothing else was made: the system root holds only the maker's folder.
    EXPECT_EQ(Names("system/usr/local/share"), std::vector<std::string>{"Vantrel"});
    EXPECT_EQ(Names("home"), std::vector<std::string>{".local"});
}

TEST_F(DataFoldersTest, EnvironmentChoosesTheDataRoots)
{
    ScopedEnvironment userData("XDG_DATA_HOME", Path("xdg").c_str());
    ScopedEnvironment machine("VANTREL_MACHINE_DATA", Path("shared").c_str());
    EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserData)), Path("xdg/Vantrel"));
    EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(MModule::kFolderGlobalData)), Path("shared"));
    EXPECT_TRUE(IsFolder("xdg/Vantrel"));
    EXPECT_TRUE(IsFolder("shared"));
    // A relative setting is no setting.
    ScopedEnvironment relative("XDG_DATA_HOME", "relative/place");
    EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserData)), Path(kUserRoot));
}

TEST_F(DataFoldersTest, IndexOutsideTheTableFails)
{
    for (int32_t index : {-1, 21}) {
        const MException failure = Thrown([&] { MModule::GetDataPath_GlobalRoots(index); });
        EXPECT_EQ(Text(failure.GetMessage()), "Index out of range.");
    }
}

TEST_F(DataFoldersTest, AFolderThatCannotBeMadeIsNamedAllTheSameExceptTheUserTemporaryFolder)
{
    // A file where the user's data root should be blocks every folder in it.
    MakeFolder("home/.local");
    MakeFolder("home/.local/share");
    WriteFile("home/.local/share/Vantrel", "in the way");
    EXPECT_EQ(Text(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserMenu)), Path(kUserRoot + "/Menu"));
    EXPECT_EQ(Text(MModule::GetDataPath_User("Presets", false)), Path(kUserRoot + "/Presets"));
    const MException failure = Thrown([] { MModule::GetDataPath_GlobalRoots(MModule::kFolderUserTemporary); });
    EXPECT_EQ(Text(failure.GetMessage()), "Could not create path \"" + Path(kUserRoot) + "\".");
}

TEST_F(DataFoldersTest, UserSubFolderFallsBackToTheMachineWideOneOnlyWhenAsked)
{
    EXPECT_EQ(Text(MModule::GetDataPath_User("Skins", true)), Path(kMachineRoot + "/Skins"));
    EXPECT_FALSE(Present(kUserRoot + "/Skins"));
    EXPECT_TRUE(IsFolder(kMachineRoot + "/Skins"));
    EXPECT_EQ(Text(MModule::GetDataPath_User("Skins", false)), Path(kUserRoot + "/Skins"));
    EXPECT_TRUE(IsFolder(kUserRoot + "/Skins"));
    // Once the user's folder exists, it is the answer either way.
    EXPECT_EQ(Text(MModule::GetDataPath_User("Skins", true)), Path(kUserRoot + "/Skins"));
}

TEST_F(DataFoldersTest, UserDataFileStartsAsACopyOfTheMachineWideOne)
{
    MModule::GetDataPath_Global("Kestrune");
    WriteFile(kMachineRoot + "/Kestrune/settings.xml", "machine-wide");
    struct NamedModule : MModule {
        NamedModule() { SetName("Kestrune"); }
    } module;

    const MString user = MModule::GetDataPath_File_User(&module, "settings.xml", true);
    EXPECT_EQ(Text(user), Path(kUserRoot + "/Kestrune/settings.xml"));
    EXPECT_EQ(ReadFile(kUserRoot + "/Kestrune/settings.xml"), "machine-wide");
    // From now on the two files are separate.
    WriteFile(kMachineRoot + "/Kestrune/settings.xml", "changed later");
    EXPECT_EQ(Text(MModule::GetDataPath_File_User(&module, "settings.xml", true)), Text(user));
    EXPECT_EQ(ReadFile(kUserRoot + "/Kestrune/settings.xml"), "machine-wide");
    // Without the module folder the file lies in the root; a missing
    // machine-wide file gives the path all the same.
    EXPECT_EQ(Text(MModule::GetDataPath_File_User(&module, "absent.txt", false)), Path(kUserRoot + "/absent.txt"));
    EXPECT_FALSE(Present(kUserRoot + "/absent.txt"));
}

TEST_F(DataFoldersTest, CreatePathMakesEveryLevelAndNamesTheOneThatFails)
{
    MFile::CreatePath(At("a/b/c/d"));
    EXPECT_TRUE(IsFolder("a/b/c/d"));
    MFile::CreatePath(At("a/b/c/d")); // an existing folder is left alone
    MFile::CreatePath(MString());

    WriteFile("file", "x");
    const MException failure = Thrown([&] { MFile::CreatePath(At("file/inner/deeper")); });
    EXPECT_EQ(Text(failure.GetMessage()), "Could not create path \"" + Path("file") + "\".");
}

TEST_F(DataFoldersTest, CopyTreeCopiesFoldersWithEverythingInThem)
{
    MakeFolder("source");
    MakeFolder("source/inner");
    WriteFile("source/one.txt", "1");
    WriteFile("source/inner/two.txt", "22");
    MFile::CopyTree(At("source"), At("copy/of/source"));
    EXPECT_EQ(Names("copy/of/source"), (std::vector<std::string>{"inner", "one.txt"}));
    EXPECT_EQ(ReadFile("copy/of/source/one.txt"), "1");
    EXPECT_EQ(ReadFile("copy/of/source/inner/two.txt"), "22");
    MFile::CopyTree(At("source/one.txt"), At("single.txt"));
    EXPECT_EQ(ReadFile("single.txt"), "1");
}

TEST(ReadTextFromStream, BytesWidenedZerosBecomeLineFeedsControlsDropped)
{
    std::string bytes = "tab\there\x01\x1F";
    bytes += '\0';
    bytes += "next\r\n\xC3\xA9";
    bytes += std::string(600, 'z'); // more than one block
    MMemoryStream stream;
    stream.Write(bytes.data(), int32_t(bytes.size()));
    const MString text = ReadTextFromStream(stream, true);
    std::u16string expected = u"tab\there\nnext\n";
    expected += char16_t(0xFFC3);
    expected += char16_t(0xFFA9);
    expected += std::u16string(600, u'z');
    ASSERT_EQ(text.GetLength(), int32_t(expected.size()));
    for (int32_t i = 0; i < text.GetLength(); ++i)
        EXPECT_EQ(text[i], expected[size_t(i)]) << i;
    // Without rewinding, only the rest is read.
    stream.Seek(int64_t(bytes.size()) - 3, MStream::kFromStart);
    EXPECT_EQ(Text(ReadTextFromStream(stream, false)), "zzz");
}

TEST_F(DataFoldersTest, DocumentationIsReadFromTheModulesDocumentationFolder)
{
    struct EffectsModule : MModule {
        EffectsModule() { SetDocumentationFolderName("DocEffects"); }
    } module;
    EXPECT_EQ(Text(MModule::LoadDocumentation(&module, "Align")), "");
    MFile::CreatePath(At(kMachineRoot + "/Data/DocEffects"));
    WriteFile(kMachineRoot + "/Data/DocEffects/Align.txt", "How to align\x07 tracks.\n");
    EXPECT_EQ(Text(MModule::LoadDocumentation(&module, "Align")), "How to align tracks.\n");
    EXPECT_EQ(Text(MModule::GetDocumentationFolder(&module)), Path(kMachineRoot + "/Data/DocEffects"));
}

}  // namespace
