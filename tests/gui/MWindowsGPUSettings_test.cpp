// "GPU.xml": reading the switches, writing them back with the other
// attributes kept, the GPU settings window's outcome; the written file is
// checked by xmllint.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MString.h"
#include "gui/MWindows.h"
#include "io/MConfigurationFile.h"
#include "tests/support/gui/TestWindows.h"

namespace {

std::string GPUSettingsUtf8(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

struct GPUSettingsFixture {
    gui_test::TestWindows test;
    std::string path = (test.home.GetRoot() / "GPU.xml").string();

    GPUSettingsFixture() { MWindows::SetGPULevel(1); }
    ~GPUSettingsFixture() { MWindows::SetGPULevel(0); }
    void Write(const std::string& text) { std::ofstream(path) << text; }
    std::string Read() const
    {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // An owned copy: what the reader notes of a file outlives the fixture.
    MString Path() const { return MString::From8Bit(path.c_str(), static_cast<int32_t>(path.size())); }
};

}  // namespace

TEST(WindowsGPUSettings, ReadingTheSwitches)
{
    struct Case {
        const char* what;
        const char* file;  // null: no file
        int32_t level;
        bool keyboard, doc, screenshots, documentation;
    };
    const Case cases[] = {
        {"no file keeps the switches", nullptr, 1, true, false, false, false},
        {"basic acceleration", "<GPU Enable=\"2\"/>", 2, true, false, false, false},
        {"disabled, keyboard off", "<GPU Enable=\"0\" EnablePluginKeyboardInput=\"0\"/>", 0, false, false, false,
         false},
        {"a level outside 0..2 keeps the level", "<GPU Enable=\"7\" EnablePluginKeyboardInput=\"0\"/>", 1, false,
         false, false, false},
        {"a negative level keeps the level", "<GPU Enable=\"-1\"/>", 1, true, false, false, false},
        {"screenshots without Doc are not read", "<GPU GenerateScreenshots=\"1\"/>", 1, true, false, false, false},
        {"Doc reads the generation switches",
         "<GPU Doc=\"1\" GenerateScreenshots=\"1\" GenerateDocumentation=\"1\"/>", 1, true, true, true, true},
        {"only the low 8 bits count", "<GPU EnablePluginKeyboardInput=\"256\" Doc=\"257\"/>", 1, false, true, false,
         false},
        {"a value that is no number ends the reading", "<GPU Enable=\"2\" EnablePluginKeyboardInput=\"x\"/>", 2,
         true, false, false, false},
        {"an unreadable file keeps the switches", "<GPU Enable=\"2\"", 1, true, false, false, false},
    };
    for (const Case& c : cases) {
        GPUSettingsFixture f;
        if (c.file)
            f.Write(c.file);
        f.test.windows.ReadGPUSettings(f.Path());
        EXPECT_EQ(MWindows::GetGPULevel(), c.level) << c.what;
        EXPECT_EQ(f.test.windows.IsPluginKeyboardInputEnabled(), c.keyboard) << c.what;
        EXPECT_EQ(f.test.windows.IsDocumentationMode(), c.doc) << c.what;
        EXPECT_EQ(f.test.windows.IsGenerateScreenshots(), c.screenshots) << c.what;
        EXPECT_EQ(f.test.windows.IsGenerateDocumentation(), c.documentation) << c.what;
    }
}

// Read as the window manager starts, where no box can show: a file its
// reader refuses is kept aside byte for byte and one that does not open is
// left where it is; the switches stay, and each is told once, by the next
// editor (whose notice takes them from here).
TEST(WindowsGPUSettings, ARefusedOrUnopenedFileIsKeptOrLeftAndToldOnce)
{
    struct Case {
        const char* what;
        const char* damaged; // null: a folder in its place
        const char* told;    // after the path
    };
    const Case cases[] = {
        {"cut short", "<GPU Enable=\"2\" Doc=\"1\"><Kept by=\"hand\"/>",
         "\" could not be read and has been kept as \"{}.damaged-1\". Its settings are back to their defaults.\n"
         "Invalid file contents. The document ends before its root element is closed."},
        {"a folder in its place", nullptr,
         "\" could not be read; it is left as it is, and its settings are at their defaults.\n"
         "It is a folder, not a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GPUSettingsFixture f;
        TakeKeptConfigurationFiles();
        if (c.damaged)
            f.Write(c.damaged);
        else
            std::filesystem::create_directories(f.path);
        for (int read = 0; read < 2; ++read)
            f.test.windows.ReadGPUSettings(f.Path());
        EXPECT_EQ(MWindows::GetGPULevel(), 1);
        EXPECT_FALSE(f.test.windows.IsDocumentationMode());
        std::string told = "The configuration file \"" + f.path + c.told;
        if (const size_t at = told.find("{}"); at != std::string::npos)
            told.replace(at, 2, f.path);
        EXPECT_EQ(GPUSettingsUtf8(DescribeKeptConfigurationFiles(TakeKeptConfigurationFiles())), told);
        if (c.damaged) {
            std::ifstream kept(f.path + ".damaged-1");
            std::stringstream bytes;
            bytes << kept.rdbuf();
            EXPECT_EQ(bytes.str(), c.damaged);
            EXPECT_FALSE(std::filesystem::exists(f.path));
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(f.path));
        }
    }
}

TEST(WindowsGPUSettings, WritingKeepsDocAndIsValidXml)
{
    GPUSettingsFixture f;
    f.Write("<GPU Enable=\"1\" Doc=\"1\" GenerateScreenshots=\"1\"/>");
    MWindows::SetGPULevel(2);
    f.test.windows.SetPluginKeyboardInputEnabled(false);
    f.test.windows.WriteGPUSettings(f.Path());
    const std::string written = f.Read();
    EXPECT_NE(written.find("Doc=\"1\""), std::string::npos) << written;
    EXPECT_NE(written.find("GenerateScreenshots=\"1\""), std::string::npos) << written;
    EXPECT_NE(written.find("Enable=\"2\""), std::string::npos) << written;
    EXPECT_NE(written.find("EnablePluginKeyboardInput=\"0\""), std::string::npos) << written;
    EXPECT_EQ(std::system(("xmllint --noout '" + f.path + "'").c_str()), 0) << written;

    // Read back by a fresh reader: the round trip.
    MWindows::SetGPULevel(1);
    f.test.windows.SetPluginKeyboardInputEnabled(true);
    f.test.windows.ReadGPUSettings(f.Path());
    EXPECT_EQ(MWindows::GetGPULevel(), 2);
    EXPECT_FALSE(f.test.windows.IsPluginKeyboardInputEnabled());
    EXPECT_TRUE(f.test.windows.IsDocumentationMode());
}

TEST(WindowsGPUSettings, WritingWithoutAFileMakesOne)
{
    GPUSettingsFixture f;
    MWindows::SetGPULevel(0);
    f.test.windows.WriteGPUSettings(f.Path());
    EXPECT_EQ(std::system(("xmllint --noout '" + f.path + "'").c_str()), 0);
    EXPECT_NE(f.Read().find("<GPU Enable=\"0\" EnablePluginKeyboardInput=\"1\""), std::string::npos) << f.Read();
}

TEST(WindowsGPUSettings, SettingsWindowOutcome)
{
    struct Case {
        int32_t before;
        int32_t checked;  // -1: no box checked
        bool changed;
        const char* message;
    };
    const Case cases[] = {
        {1, -1, false, ""},
        {7, -1, false, ""},  // a hand-edited level and no box checked: nothing changes
        {1, 1, false, ""},
        {1, 0, true,
         "GPU acceleration has been disabled. Please restart your host. Note that non-accelerated graphics will "
         "require much more CPU power and will probably look slightly different."},
        {0, 2, true, "Basic GPU acceleration has been enabled. Please restart your host."},
        {2, 1, true, "GPU acceleration has been enabled. Please restart your host."},
    };
    for (const Case& c : cases) {
        GPUSettingsFixture f;
        MWindows::SetGPULevel(c.before);
        MString message;
        EXPECT_EQ(f.test.windows.ApplyGPUSettingsChoice(c.checked, f.Path(), &message), c.changed) << c.checked;
        EXPECT_EQ(GPUSettingsUtf8(message), c.message) << c.checked;
        EXPECT_EQ(MWindows::GetGPULevel(), c.changed ? c.checked : c.before) << c.checked;
        // Only a change writes the file, and never a level of -1.
        EXPECT_EQ(f.Read().empty(), !c.changed) << c.checked;
        EXPECT_EQ(f.Read().find("Enable=\"-1\""), std::string::npos);
    }
}

// A choice whose "GPU.xml" cannot be written (its lock cannot be made, or
// the file does not open) throws the refusal, naming the file and why, and
// the level stays as it was: the windows made from now on would otherwise
// use a level the next start does not have, after a box that said it failed.
TEST(WindowsGPUSettings, ARefusedChoiceKeepsTheLevel)
{
    struct Case {
        const char* what;
        const char* folder; // made in the way, after the path
        const char* told;   // after the path
    };
    const Case cases[] = {
        {"a lock that cannot be made", ".lock",
         ".lock\" could not be created. Make sure there is no write-protected file already existing.\n"
         "Is a directory"},
        {"a file that does not open", "", "\" could not be read; it is left as it is.\nIt is a folder, not a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GPUSettingsFixture f;
        std::filesystem::create_directories(f.path + c.folder);
        MString message;
        std::string refusal;
        try {
            f.test.windows.ApplyGPUSettingsChoice(0, f.Path(), &message);
        } catch (const MException& exception) {
            refusal = GPUSettingsUtf8(exception.GetMessage());
        }
        EXPECT_EQ(refusal, (*c.folder ? "File \"" : "The configuration file \"") + f.path + c.told);
        EXPECT_EQ(MWindows::GetGPULevel(), 1);
        EXPECT_TRUE(message.IsEmpty());
        std::filesystem::remove_all(f.path + c.folder);
    }
}
