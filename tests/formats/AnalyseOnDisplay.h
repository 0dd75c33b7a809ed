#pragma once
// The display while the built library's "Analyse" waits without playback
// (see AnalyseWindowsReference.h): its progress window is a window of its
// own above the host's, at the size it lays itself out at, shows its text
// as rendered headless and advances; then the information box shows the
// whole rendered box. The library's editor must be driven by its own
// thread: the caller's thread looks at the display meanwhile. Include it
// last (Xlib's macros).

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/formats/AnalyseWindowsReference.h"
#include "tests/formats/X11TestHost.h"

// After the click on "Analyse": topLevels are the mapped top-level windows
// from before it, parent the host's window of the editor; name tells the
// format in the kept screenshots.
inline void ExpectAnalyseShownOnDisplay(X11TestHost& display, const AnalyseWindowsPictures& rendered,
                                        const std::vector<Window>& topLevels, Window parent, const std::string& name)
{
    Window progress = 0;
    ASSERT_TRUE(X11TestHost::WaitFor([&] {
        for (Window shown : display.NewTopLevels(topLevels))
            if (shown != parent && display.Name(shown) == "Wait please...")
                progress = shown;
        return progress != 0;
    })) << "no progress window while the analysis waits";
    const X11TestHost::Shown shown = display.Show(progress);
    EXPECT_TRUE(shown.viewable);
    EXPECT_EQ(shown.width, rendered.progress.width);
    EXPECT_EQ(shown.height, rendered.progress.height);
    EXPECT_EQ(display.TransientFor(progress), parent);
    std::vector<uint32_t> first;
    long textDifferences = -1;
    EXPECT_TRUE(X11TestHost::WaitFor([&] {
        first = display.Pixels(progress);
        textDifferences = AnalyseDifferencesAt(rendered.progress, first, "info");
        return textDifferences == 0;
    })) << textDifferences << " pixels of the text differ from the headless rendering";
    KeepAnalyseScreenshot(first, shown.width, shown.height, name + "-progress-first");
    std::vector<uint32_t> later;
    EXPECT_TRUE(X11TestHost::WaitFor([&] {
        later = display.Pixels(progress);
        return !later.empty() && later != first && AnalyseDifferencesAt(rendered.progress, later, "info") == 0;
    })) << "the progress window does not advance";
    KeepAnalyseScreenshot(later, shown.width, shown.height, name + "-progress-later");

    Window box = 0;
    ASSERT_TRUE(X11TestHost::WaitFor(
        [&] {
            for (Window top : display.NewTopLevels(topLevels))
                if (top != parent && display.Name(top) == "Information")
                    box = top;
            return box != 0;
        },
        {}, std::chrono::seconds(20)));
    std::vector<uint32_t> boxPixels;
    EXPECT_TRUE(X11TestHost::WaitFor(
        [&] { return rendered.box.CountDifferences(boxPixels = display.Pixels(box)) == 0; }))
        << rendered.box.DescribeDifferences(boxPixels);
    const X11TestHost::Shown boxShown = display.Show(box);
    KeepAnalyseScreenshot(boxPixels, boxShown.width, boxShown.height, name + "-information");
    display.Type(box, XK_Return);
    EXPECT_TRUE(X11TestHost::WaitFor([&] { return display.NewTopLevels(topLevels).empty(); }));
}

// The rendered pictures as the check needs them, and whole texts.
inline void ExpectAnalyseRenderedWhole(const AnalyseWindowsPictures& rendered)
{
    ASSERT_TRUE(rendered.progress.failure.empty()) << rendered.progress.failure;
    ASSERT_TRUE(rendered.box.failure.empty()) << rendered.box.failure;
    ASSERT_GT(rendered.progress.width, 100);
    ASSERT_GT(rendered.box.width, 100);
    EXPECT_GT(rendered.boxGlyphsInside, 100);
    EXPECT_EQ(rendered.boxGlyphsOutside, 0) << "the box cuts its text";
    EXPECT_EQ(rendered.progressGlyphsOutside, 0) << "the progress window cuts its texts";
}
