// The plug-in object's long commands as the editor shows them: the
// benchmark's results box, and its error box when the run processed nothing.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MControlContent.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MPluginUserInterface.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/KestruneProduct.h"
#include "product/editor/MTrackAlignmentEditorMaker.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Each test builds a real plug-in instance with its editor, then runs its benchmark while a script
// reads the modal box that opens.
class PluginDialogsTest : public ::testing::Test {
protected:
    // The global plug-in user interface is cleared after every test, whatever the editor left in
    // it.
    void TearDown() override { MSetPluginUserInterface(nullptr); }

    // The box the benchmark shows at this rate: its title and its text.
    void RunBenchmark(double rate, std::string& title, std::string& text)
    {
        // Both editor makers are installed before CreateEditor, which needs them to build the
        // product's editor.
        MInstallMainEditor();
        MInstallTrackAlignmentEditor();
        std::unique_ptr<MVantrelAudioEffectPlugin> plugin =
            CreatePluginInstance(&KestruneAudioEffectPluginInterface, &kKestruneDescription);
        // Channels, sample rate and InitProcessing are set up before the editor and the benchmark,
        // which runs at this rate.
        plugin->SetChannels(2, 2);
        plugin->SetSampleRate(rate);
        plugin->InitProcessing();
        ASSERT_TRUE(plugin->CreateEditor());
        // The script runs inside the modal loop that the benchmark's box starts and reads the
        // last, topmost window. If that window is no message box, title and text stay empty and
        // the callers' checks fail.
        gui_test::DuringModalRun script([&] {
            const MPointerList<MControl>& windows = gui.windows.GetWindows();
            auto* box = dynamic_cast<MMessageDialogWindow*>(windows[windows.GetCount() - 1]);
            if (!box)
                return;
            title = gui.system.GetRecord(box)->title;
            if (auto* info = dynamic_cast<MControlContent*>(box->GetInfo())) {
                // Markup content is dumped as STML text; plain content is taken as its text.
                if (MSTML* markup = GetContentSTML(info->GetContent()))
                    text = ToUTF8(DumpSTML(*markup));
                else
                    text = ToUTF8(info->GetContent().GetText());
            }
        });
        plugin->PerformBenchmark();
        // HasRun proves that a modal box was shown at all.
        EXPECT_TRUE(script.HasRun());
        plugin->DestroyEditor();
    }

    gui_test::TestWindows gui;
};

TEST_F(PluginDialogsTest, BenchmarkShowsItsFigures)
{
    std::string title, text;
    RunBenchmark(44100.0, title, text);
    EXPECT_EQ(title, "Benchmark results");
    EXPECT_NE(text.find("Audio stream length"), std::string::npos) << text;
}

TEST_F(PluginDialogsTest, BenchmarkWithoutABlockShowsAnErrorBox)
{
    std::string title, text;
    // At a rate of 8 no block is processed, so an error box comes up instead of the results box,
    // and it has none of the figures.
    RunBenchmark(8.0, title, text);
    EXPECT_EQ(title, "Error");
    EXPECT_NE(text.find("could not process any audio"), std::string::npos) << text;
    EXPECT_EQ(text.find("Audio stream length"), std::string::npos) << text;
}

}  // namespace
