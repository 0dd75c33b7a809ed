// The "TimeGraphSettings" button's documentation page: a temporary settings
// window is written as a sub-window and goes again, and the container's own
// settings window stays as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/MDocumentation.h"
#include "gui/controls/MButton.h"
#include "io/MMemoryStream.h"
#include "tests/io/StreamTestSupport.h"
#include "meters/MMetersTimeGraphSettings.h"
#include "tests/meters/MetersEditorFixture.h"
#include "tests/support/Utf8Text.h"

namespace {


TEST(TimeGraphSettingsDocumentation, TheButtonWritesATemporarySettingsWindow)
{
    meters_test::MetersEditor editor;
    MButton* button = editor.set.fMeters.GetControlButton("TimeGraphSettings");
    ASSERT_NE(button, nullptr);
    MMemoryStream output;
    MDocumentationContext context(&output);
    // The pictures go to the test's own folder.
    const std::string images = (editor.w.test.home.GetRoot() / "home").string();
    context.imagesFolder = FromUTF8(images);
    button->GenerateDocCallback(&context);
    const std::string text = Contents(output);
    EXPECT_NE(text.find("Time graph settings"), std::string::npos) << text.substr(0, 400);
    EXPECT_EQ(editor.set.fMeters.GetTimeGraphSettings(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(editor.w.test.home.GetRoot() / "home" / "TimeGraphSettings.png"));

    // With the container's own window open, the page leaves it open.
    editor.set.fMeters.ShowTimeGraphSettings();
    MMetersTimeGraphSettings* own = editor.set.fMeters.GetTimeGraphSettings();
    ASSERT_NE(own, nullptr);
    MMemoryStream second;
    MDocumentationContext again(&second);
    again.imagesFolder = context.imagesFolder;
    button->GenerateDocCallback(&again);
    EXPECT_EQ(editor.set.fMeters.GetTimeGraphSettings(), own);
    EXPECT_FALSE(Contents(second).empty());
}

}  // namespace
