// The styles folder as a user may find it: its "settings.xml" naming style
// files that are gone, or style files that are damaged (bytes that are no
// style, a file cut short, an empty one). The editor opened through the
// VST 2 adapter (effEditOpen, as a host opens it) opens all the same, in
// the shipped style of the name asked for, and the user is told once: one
// message that names the file by its path, drawn as written, shown from
// the editor's idle once the editor shows and not before (the main thread's
// pump that the library's own thread runs between the host's asking for
// the editor's size and its opening tells nothing); the editor opened
// again tells nothing more.

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "core/MTimer.h"
#include "editor/MEditorWindow.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "gui/MWindows.h"
#include "gui/styles/MTexturedStyle.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "io/MXMLItem.h"
#include "platform/carbon/EventLoop.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/host/Vst2EffectHost.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/MessageBoxTexts.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"

using namespace Vst2;

namespace {

// What a file of the styles folder holds.
enum class StyleFileContent {
    Shipped,   // the shipped file of that name
    HalfOfIt,  // its first half
    Garbage,   // bytes that are no style
    Empty,
    // The shipped file whose definition names a cursor it does not hold: it
    // reads, but its definition does not compute.
    CursorMissing,
};

struct StyleFile {
    const char* name;
    StyleFileContent content;
};

struct StyleFilesCase {
    const char* what;
    std::vector<StyleFile> files;
    // The style the user's style settings name; none without.
    const char* chosen;
    // The style the editor then shows, and the file the message names.
    const char* shown;
    const char* named;
};

const StyleFilesCase kStyleFilesCases[] = {
    {"settings.xml naming style files that are gone", {{"settings.xml", StyleFileContent::Shipped}}, nullptr,
     "Default", "Default.mstyle"},
    {"the style chosen by screen size of bytes that are no style",
     {{"settings.xml", StyleFileContent::Shipped},
      {"Default.mstyle", StyleFileContent::Garbage},
      {"Minimalistic.mstyle", StyleFileContent::Shipped}},
     nullptr, "Default", "Default.mstyle"},
    {"the user's style cut short",
     {{"settings.xml", StyleFileContent::Shipped},
      {"Default.mstyle", StyleFileContent::Shipped},
      {"Minimalistic.mstyle", StyleFileContent::HalfOfIt}},
     "Minimalistic", "Minimalistic", "Minimalistic.mstyle"},
    {"the user's style without a cursor its definition names",
     {{"settings.xml", StyleFileContent::Shipped},
      {"Default.mstyle", StyleFileContent::CursorMissing},
      {"Minimalistic.mstyle", StyleFileContent::Shipped}},
     "Default", "Default", "Default.mstyle"},
    {"every style file empty",
     {{"settings.xml", StyleFileContent::Shipped},
      {"Default.mstyle", StyleFileContent::Empty},
      {"Minimalistic.mstyle", StyleFileContent::Empty}},
     "Default", "Default", "Default.mstyle"},
};

void PrintTo(const StyleFilesCase& c, std::ostream* out) { *out << c.what; }

class EditorStyleFiles : public ::testing::TestWithParam<StyleFilesCase> {
protected:
    // The style file with its arrow cursor's entry renamed.
    static std::string WithoutArrowCursor(MResource& style)
    {
        MResources resources;
        resources.Load(style.GetStream());
        auto& index = const_cast<MXMLItem&>(resources.GetIndex());
        MXMLItemIterator entries(index.FindFirstSubItem("resources"), "resource");
        while (MXMLItem* entry = entries.Next())
            if (entry->GetAttribute("id", MString()) == MString("cursorarrow"))
                entry->SetAttribute("id", "cursorgone");
        MMemoryStream saved;
        resources.Save(saved);
        return std::string(saved.GetBytes(), size_t(saved.GetSize()));
    }

    // The folder as the case has it, written once the module (with the
    // shipped styles) is there and before the first editor makes the window
    // manager, which loads the style.
    static void WriteStylesFolder(const StyleFilesCase& c)
    {
        const std::filesystem::path folder =
            ToUTF8(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserData)) + "/MTexturedStyles";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        MResources& shipped = MGetModule()->GetResources();
        for (const StyleFile& file : c.files) {
            std::string bytes;
            if (file.content == StyleFileContent::Shipped || file.content == StyleFileContent::HalfOfIt) {
                const MBuffer data = shipped.Find(MString("MTexturedStyles/") + file.name).ReadBytes();
                bytes.assign(data.GetBytes(), size_t(data.GetSize()));
                if (file.content == StyleFileContent::HalfOfIt)
                    bytes.resize(bytes.size() / 2);
            } else if (file.content == StyleFileContent::Garbage) {
                bytes = "This is no style.\n";
            } else if (file.content == StyleFileContent::CursorMissing) {
                bytes = WithoutArrowCursor(shipped.Find(MString("MTexturedStyles/") + file.name));
            }
            std::ofstream(folder / file.name, std::ios::binary) << bytes;
        }
        // The user's style settings: the style chosen, or one that names
        // none (the screen's size chooses); not a first start, whose wizard
        // would come after the notice.
        const std::filesystem::path settings =
            ToUTF8(MModule::GetDataPath_File_User(MGetModule(), "StyleSettings.cfg", true));
        std::filesystem::create_directories(settings.parent_path());
        std::ofstream(settings) << gui_test::StyleSettingsChoosing(c.chosen);
    }

    // A failed expectation leaves no instance behind: the next case starts
    // with no module and no window manager.
    void TearDown() override
    {
        if (effect)
            host_test::Call(effect, effClose);
    }

    gui_test::TemporaryHome home;
    ScopedEnvironment headless{"KESTRUNE_WINDOW_SYSTEM", "headless"};
    // The main loop's clock moves as the test moves it: a box's modal run
    // steps it 25 ms at a time, at each of which the reader of boxes looks.
    struct VirtualTime {
        VirtualTime() { MainEventLoopSetVirtualTime(true); }
        ~VirtualTime() { MainEventLoopSetVirtualTime(false); }
    } virtualTime;
    AEffect* effect = nullptr;
};

TEST_P(EditorStyleFiles, TheEditorOpensInTheShippedStyleAndTheUserIsToldOnce)
{
    const StyleFilesCase& c = GetParam();
    MAudioPluginVSTAdapter* adapter = host_test::NewLinkedKestrune();
    effect = adapter->getAeffect();
    host_test::Call(effect, effOpen);
    WriteStylesFolder(c);
    auto* plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(adapter->GetPlugin());
    ASSERT_NE(plugin, nullptr);
    std::vector<std::string> told;
    std::vector<bool> inCapitals;
    for (int32_t opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "the first opening" : "the second opening");
        ERect* rect = nullptr;
        ASSERT_NE(host_test::Call(effect, effEditGetRect, &rect), 0);
        MWindows* windows = MWindows::Get();
        ASSERT_NE(windows, nullptr);
        {
            gui_test::MessageBoxTexts boxes(*windows);
            // The main thread's pump, which the library's own thread runs
            // in a host while the host makes its window.
            MRunMainLoopOnce();
            EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << "told before the editor showed";
            ASSERT_EQ(host_test::Call(effect, effEditOpen, reinterpret_cast<void*>(uintptr_t(0x3a00007))), 1)
                << "the editor did not open";
            // The host's idle every 10 ms, each running the pump, until a
            // box came (or half a second passed).
            for (int32_t idle = 0; idle < 50 && boxes.texts.empty(); ++idle) {
                host_test::Call(effect, effEditIdle);
                MainEventLoopAdvance(0.01);
                MGetGlobalEventProcessor()->ProcessEvents();
            }
            told.insert(told.end(), boxes.texts.begin(), boxes.texts.end());
            inCapitals.insert(inCapitals.end(), boxes.inCapitals.begin(), boxes.inCapitals.end());
        }
        auto* editor = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
        ASSERT_NE(editor, nullptr);
        auto* style = dynamic_cast<MTexturedStyle*>(editor->GetRoot().GetStyle());
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(ToUTF8(style->GetStyleName()), c.shown);
        const MVector2DT<int> size = editor->GetRoot().GetCurrentSize();
        EXPECT_EQ(rect->right - rect->left, size.x);
        EXPECT_EQ(rect->bottom - rect->top, size.y);
        EXPECT_GE(size.x, 100);
        host_test::Call(effect, effEditClose);
    }
    ASSERT_EQ(told.size(), 1u) << "the user is told once";
    const std::string path =
        ToUTF8(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserData)) + "/MTexturedStyles/" + c.named;
    EXPECT_EQ(told[0].rfind("The style file \"" + path + "\" could not be opened, so the style that came with the "
                            "software is used instead.",
                            0),
              0u)
        << told[0];
    EXPECT_FALSE(inCapitals[0]) << "the path is drawn in capitals, unlike it is on disk";
}

std::string StyleFilesCaseName(const ::testing::TestParamInfo<StyleFilesCase>& info)
{
    return "Case" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(DamagedFolders, EditorStyleFiles, ::testing::ValuesIn(kStyleFilesCases),
                         StyleFilesCaseName);

}  // namespace
