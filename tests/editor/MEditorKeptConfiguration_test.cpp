// A configuration file that its reader refuses is never written over when
// the editor opens: it is kept aside byte for byte as "<file>.damaged-1",
// the settings read as their defaults, and the user is told once, over the
// editor once it shows. A file that does not open at all stays where it is, unwritten,
// and is told once too. So are a damaged "GPU.xml" read as the window
// manager starts and a damaged machine-wide configuration however large.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/MEvent.h"
#include "gui/MWindows.h"
#include "io/MConfigurationFile.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "platform/carbon/EventLoop.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/MessageBoxTexts.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using Bridge = MAudioEffectPluginToAudioPluginAdapter;

// The file's first bytes (all of it up to limit).
std::string KeptFileText(const std::string& path, size_t limit = 1 << 20)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "<none>";
    std::string text(limit, '\0');
    file.read(text.data(), std::streamsize(limit));
    text.resize(size_t(file.gcount()));
    return text;
}

// The object a path names, as far as a rename keeps it and a write would not.
struct KeptFileIdentity {
    ino_t inode = 0;
    off_t size = -1;
    int64_t modified = 0;
    bool operator==(const KeptFileIdentity&) const = default;
};

KeptFileIdentity IdentityOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return {status.st_ino, status.st_size, int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// Turns of the main loop 10 ms apart, as a host's idle runs them; a box's
// modal run steps the clock on by itself.
void TurnTheMainLoop()
{
    for (int turn = 0; turn < 10; ++turn) {
        MainEventLoopAdvance(0.01);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
}

class EditorKeptConfigurationTest : public ::testing::Test {
protected:
    EditorKeptConfigurationTest() { MainEventLoopSetVirtualTime(true); }
    ~EditorKeptConfigurationTest() override { MainEventLoopSetVirtualTime(false); }

    // The product's plug-in with its editor made, as a host has it made
    // when it asks for its size, and the events the build posted run: no
    // box comes while the editor is not on the screen. Then the editor is
    // opened and shown as a host does, and the main loop turns (the boxes
    // reads and closes the boxes it brings).
    void OpenEditor(const gui_test::MessageBoxTexts& boxes)
    {
        plugin = editor_test::MakePreparedKestrune();
        ASSERT_TRUE(plugin->CreateEditor());
        MGetGlobalEventProcessor()->ProcessEvents();
        TurnTheMainLoop();
        EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << "told before the editor showed";
        plugin->PrepareEditorWindow();
        plugin->GetEditor()->AttachToHostView(reinterpret_cast<void*>(uintptr_t(0x3a00007)));
        plugin->SetEditorShown(true);
        plugin->GetEditor()->Show();
        TurnTheMainLoop();
    }
    void CloseEditor()
    {
        if (plugin) {
            plugin->SetEditorShown(false);
            plugin->DestroyEditor();
        }
        plugin.reset();
    }
    void TearDown() override { CloseEditor(); }

    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
};

TEST_F(EditorKeptConfigurationTest, ARefusedFileIsKeptAsideAndToldAnUnopenedOneStays)
{
    enum File { kPlugin, kGlobal };
    struct Case {
        const char* what;
        File file;
        std::string content;
        int64_t size;        // above the content: a hole of zeros up to this size
        const char* reason;  // the reader's, or why it does not open
        bool opens;          // false: a folder in its place, left as it is
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const Case cases[] = {
        {"a stray =", kPlugin,
         head + "<Configuration Surround=\"1\" = ConfirmationEnabled=\"0\" TabletMode=\"0\" OnlinePresetExchange=\"1\" "
                "PresetExchangeAddress=\"http://example.invalid/x\"/>\n",
         0, "Invalid file contents. Special character found where attribute expected.", true},
        {"cut short after a whole element", kPlugin,
         head + "<Configuration Surround=\"1\" ConfirmationEnabled=\"0\"><Kept by=\"hand\"/>", 0,
         "Invalid file contents. The document ends before its root element is closed.", true},
        {"empty", kPlugin, "", 0, "The XML does not contain any elements.", true},
        {"larger than a document may be", kPlugin, head + "<Configuration Surround=\"1\">",
         MXMLItem::kMaximumDocumentBytes + 1, "The document is larger than 64 MB; it is refused.", true},
        {"the global configuration, stray text after the root", kGlobal,
         head + "<Configuration KestruneDefaultSize=\"900,600\"/>\nstray\n", 0,
         "Invalid file contents. The document goes on after its root element is closed.", true},
        {"a folder where the file should be", kPlugin, "", 0, "It is a folder, not a file.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            ToUTF8(c.file == kGlobal ? Bridge::GetGlobalConfigurationPath() : Bridge::GetConfigurationPath());
        const std::string kept = path + ".damaged-1";
        std::filesystem::remove_all(path);
        std::filesystem::remove(kept);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (c.opens) {
            std::ofstream(path, std::ios::binary) << c.content;
            if (c.size > 0) {
                ASSERT_EQ(::truncate(path.c_str(), off_t(c.size)), 0);
            }
        } else {
            std::filesystem::create_directories(path);
        }
        const KeptFileIdentity written = IdentityOf(path);

        {
            gui_test::MessageBoxTexts boxes(gui.windows);
            OpenEditor(boxes);
            const std::string told =
                c.opens ? "The configuration file \"" + path + "\" could not be read and has been kept as \"" + kept +
                              "\". Its settings are back to their defaults.\n" + c.reason
                        : "The configuration file \"" + path +
                              "\" could not be read; it is left as it is, and its settings are at their "
                              "defaults.\n" + c.reason;
            EXPECT_EQ(boxes.texts, std::vector<std::string>{told});
        }
        if (!c.opens) {
            EXPECT_TRUE(std::filesystem::is_directory(path)) << "never written over";
            EXPECT_EQ(IdentityOf(path), written);
            EXPECT_FALSE(std::filesystem::exists(kept));
            CloseEditor();
            {
                gui_test::MessageBoxTexts boxes(gui.windows);
                OpenEditor(boxes);
                EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << "told once";
            }
            CloseEditor();
            std::filesystem::remove_all(path);
            continue;
        }
        // Byte for byte: the same file, renamed.
        EXPECT_EQ(IdentityOf(kept), written);
        if (c.size == 0) {
            EXPECT_EQ(KeptFileText(kept), c.content);
        } else {
            EXPECT_EQ(KeptFileText(kept, c.content.size()), c.content);
        }
        // The defaults are in force; the toolbar wrote its switch into a fresh
        // file, and nothing wrote the global configuration.
        EXPECT_FALSE(Bridge::GetSurroundMode());
        EXPECT_TRUE(Bridge::IsConfirmationEnabled());
        MXMLItem configuration;
        Bridge::LoadConfiguration(configuration);
        EXPECT_EQ(ToUTF8(configuration.GetAttribute(MString("OnlinePresetExchange"), MString("<none>"))), "0");
        EXPECT_EQ(configuration.GetAttributeCount(), 1);
        EXPECT_EQ(ToUTF8(plugin->GetPresetExchangeAddress()), "");
        if (c.file == kGlobal) {
            EXPECT_FALSE(std::filesystem::exists(path));
        }

        // Told once: the next editor has nothing to tell, and the kept file
        // stays as it was.
        CloseEditor();
        {
            gui_test::MessageBoxTexts boxes(gui.windows);
            OpenEditor(boxes);
            EXPECT_EQ(boxes.texts, std::vector<std::string>{});
        }
        EXPECT_EQ(IdentityOf(kept), written);
        CloseEditor();
        std::filesystem::remove(kept);
    }
}

// Read before any editor opens, where no box can show: a damaged "GPU.xml"
// as the window manager starts, and a damaged machine-wide configuration
// over a mebibyte that every read copies anew while the user has no file of
// their own. Each is kept aside once and told once, by the first editor.
TEST_F(EditorKeptConfigurationTest, FilesReadBeforeTheEditorAreKeptOnceAndToldOnce)
{
    struct Case {
        const char* what;
        std::string (*path)();  // the file the user is told of
        std::string (*damage)(); // damages the file that is read; its bytes
        const char* reason;
    };
    const Case cases[] = {
        {"GPU.xml", [] { return ToUTF8(MWindows::Get()->GetGPUSettingsPath()); },
         [] {
             const std::string path = ToUTF8(MWindows::Get()->GetGPUSettingsPath());
             const std::string damaged = "<GPU Enable=\"1\" Doc=\"1\" = EnablePluginKeyboardInput=\"0\"/>";
             std::ofstream(path, std::ios::binary) << damaged;
             // As the window manager's start reads it.
             MWindows::Get()->ReadGPUSettings(MWindows::Get()->GetGPUSettingsPath());
             return damaged;
         },
         "Invalid file contents. Special character found where attribute expected."},
        {"a machine-wide configuration of two mebibytes", [] { return ToUTF8(Bridge::GetConfigurationPath()); },
         [] {
             const std::string machine =
                 ToUTF8(MModule::GetDataPath_File_Global(nullptr, MString("MPluginConfiguration.xml"), false));
             const std::string damaged = "<Configuration Surround=\"1\" = />" + std::string(size_t(2) << 20, ' ');
             std::ofstream(machine, std::ios::binary) << damaged;
             std::filesystem::remove(ToUTF8(Bridge::GetConfigurationPath()));
             return damaged;
         },
         "Invalid file contents. Special character found where attribute expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TakeKeptConfigurationFiles();
        const std::string damaged = c.damage();
        const std::string path = c.path();
        const std::string told = "The configuration file \"" + path + "\" could not be read and has been kept as \"" +
                                 path + ".damaged-1\". Its settings are back to their defaults.\n" + c.reason;
        for (int opening = 0; opening < 3; ++opening) {
            gui_test::MessageBoxTexts boxes(gui.windows);
            OpenEditor(boxes);
            EXPECT_EQ(boxes.texts, opening == 0 ? std::vector<std::string>{told} : std::vector<std::string>{})
                << opening;
            CloseEditor();
        }
        EXPECT_TRUE(KeptFileText(path + ".damaged-1", damaged.size() + 1) == damaged);
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged-2"));
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".damaged-1");
    }
}

}  // namespace
