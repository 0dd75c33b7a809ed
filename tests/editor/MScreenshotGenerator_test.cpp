// The screenshot generator stepped by hand: the configurations in order,
// one picture per style saved as numbered PNG files, the marker file held
// exclusively and locked, a left-over one taken over, and the user's style
// settings file (or its absence) back on every way out.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "core/MStringList.h"
#include "editor/MScreenshotGenerator.h"
#include "graphics/MBitmap.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginUserInterface.h"
#include "tests/support/PngInMemory.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/OwnHome.h"

namespace {

// A fake target that records everything the generator asks of it: the style file's text at each
// apply and at documentation time, each capture, each error, the progress window's caption, count
// and steps, and which switches were turned off.
class ScreenshotTargetProbe : public MScreenshotGenerator::MTarget {
public:
    explicit ScreenshotTargetProbe(std::string styleFile) : fStyleFile(std::move(styleFile)) {}
    void GetStyleNames(MStringList& names) override
    {
        for (const std::string& style : styles) {
            MString name;
            name.CopyFrom8Bit(style.c_str());
            names.Add(name);
        }
    }
    bool HasUserControls() override { return userControls; }
    bool GetEditMode() override { return editMode; }
    void SetEditMode(bool on) override { editMode = on; }
    // Records what the style settings file says when the style is applied.
    void ApplyStyle() override
    {
        std::ifstream file(fStyleFile, std::ios::binary);
        applied.push_back(file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("<none>"));
    }
    void CaptureEditor(MBitmap& picture) override
    {
        // A thrown capture is expected to end up as exactly one ShowError message, as the
        // every-way-out test checks.
        if (failCapture)
            MThrow(MString("The window cannot be captured."));
        // Capture n fills a 4×3 picture whose low byte is n*40, so captures 0, 1 and 2 give 0, 40
        // and 80; this lets each saved PNG be matched to the capture behind it.
        picture = MBitmap({4, 3});
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                picture.GetRow(y)[x] = 0xFF000000u | uint32_t(captures * 40);
        ++captures;
    }
    void ShowError(const MString& message) override { errors.push_back(ToUTF8(message)); }
    // Records the style file and the rebuilds seen when the documentation is made.
    void GenerateDocumentation() override
    {
        std::ifstream file(fStyleFile, std::ios::binary);
        documented.push_back(file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("<none>"));
        // The number of applies so far; if it equals the final count, no rebuild came after the
        // documentation.
        appliedBeforeDocumentation = applied.size();
        // Tells whether the generator still held the marker file while it wrote the documentation.
        markerDuringDocumentation = std::filesystem::exists(markerPath);
        if (failDocumentation)
            MThrow(MString("The documentation cannot be written."));
    }

    void SwitchOffScreenshots() override { screenshotsOn = false; }
    void SwitchOffDocumentation() override { documentationOn = false; }
    // Records the window's caption, its range and every step, and whether
    // it was still open when the run ended.
    class Progress : public MPluginProgress {
    public:
        // The constructor and destructor flip progressOpen, so a progress window that outlives the
        // run shows up as true at the end.
        explicit Progress(ScreenshotTargetProbe& probe) : fProbe(probe) { fProbe.progressOpen = true; }
        ~Progress() override { fProbe.progressOpen = false; }
        void SetProgress(double value) override
        {
            fProbe.progressSteps.push_back(value);
            // Copies the screenshots switch at each step, so a test can tell whether it was
            // already off while the pictures were being saved.
            fProbe.screenshotsOnWhileSaving = fProbe.screenshotsOn;
        }
        void CheckCancelled() override {}

    private:
        ScreenshotTargetProbe& fProbe;
    };
    std::unique_ptr<MPluginProgress> OpenProgress(const MString& caption, int32_t count) override
    {
        progressCaption = ToUTF8(caption);
        progressCount = count;
        return std::make_unique<Progress>(*this);
    }

    bool screenshotsOn = true;
    bool documentationOn = true;
    bool screenshotsOnWhileSaving = true;
    std::string progressCaption;
    int32_t progressCount = -1;
    std::vector<double> progressSteps;
    bool progressOpen = false;
    std::vector<std::string> styles{"Woody", "Vintage", "Ozone"};
    bool userControls = false;
    bool editMode = true;
    bool failCapture = false;
    int captures = 0;
    std::vector<std::string> applied;
    std::vector<std::string> errors;
    bool failDocumentation = false;
    std::vector<std::string> documented;
    size_t appliedBeforeDocumentation = 0;
    bool markerDuringDocumentation = false;
    std::string markerPath;

private:
    std::string fStyleFile;
};

// Records each delay the generator asks for instead of waiting, so tests drive Step by hand and
// can check the delays that were requested.
class ScreenshotGeneratorProbe : public MScreenshotGenerator {
public:
    using MScreenshotGenerator::MScreenshotGenerator;
    void Schedule(int32_t milliseconds) override { delays.push_back(milliseconds); }
    std::vector<int32_t> delays;
};

class ScreenshotGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own temporary folder for the pictures, the marker and the style file;
        // TearDown removes all of it.
        folder = own_home::MakeTemporaryFolder("kestrune-shots");
        ASSERT_FALSE(folder.empty());
        styleFile = folder + "/StyleSettings.cfg";
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::unique_ptr<ScreenshotGeneratorProbe> Make(ScreenshotTargetProbe& target)
    {
        MString data, style;
        data.CopyFrom8Bit(folder.c_str());
        style.CopyFrom8Bit(styleFile.c_str());
        // The generator gets the data folder, the style settings file and a product name; the name
        // starts each screenshot's file name.
        return std::make_unique<ScreenshotGeneratorProbe>(target, data, style, MString("Kestrune"));
    }
    std::string StyleFile() const
    {
        std::ifstream file(styleFile, std::ios::binary);
        return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("<none>");
    }
    void WriteStyleFile(const std::string& text) const { std::ofstream(styleFile, std::ios::binary) << text; }
    // The marker sits in the data folder; its existence and its lock are what the tests below
    // check.
    std::string Marker() const { return folder + "/!MUTEX.txt"; }
    // Whether somebody holds the marker locked (a lock of our own fails).
    bool MarkerLocked() const
    {
        // flock locks belong to the open file description, so this new descriptor cannot get an
        // exclusive lock while another one holds it, even one in this same process.
        const int descriptor = open(Marker().c_str(), O_RDONLY);
        if (descriptor < 0)
            return false;
        // LOCK_NB makes a held lock fail at once instead of blocking. When this lock succeeds it
        // is dropped again by the close below.
        const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
        close(descriptor);
        return locked;
    }
    // Steps until the generator finishes; the number of steps.
    static int RunToTheEnd(ScreenshotGeneratorProbe& generator)
    {
        int steps = 0;
        // Capped at 50 steps so a generator that never reports finished cannot hang the test.
        while (!generator.IsFinished() && steps < 50) {
            generator.Step();
            ++steps;
        }
        return steps;
    }

    std::string folder;
    std::string styleFile;
};

TEST_F(ScreenshotGeneratorTest, ThreeStylesGiveThreeNumberedPicturesAndTheUsersStyleFileComesBack)
{
    // Run twice: once with a style file of the user's to be restored, and once with none, which
    // must still be absent afterwards.
    for (const std::string& before : {std::string("<RandomStyle Style=\"Mine\"/>"), std::string("<none>")}) {
        SCOPED_TRACE(before);
        if (before != "<none>")
            WriteStyleFile(before);
        ScreenshotTargetProbe target(styleFile);
        auto generator = Make(target);
        generator->Prepare(true, false);
        ASSERT_EQ(generator->GetConfigurationCount(), 3);
        // The target lists Woody, Vintage and Ozone, but the configurations come out as Ozone,
        // Vintage and Woody; the edit mode alternates 1, 0, 1 starting from the target's true.
        const char* const order[] = {"Ozone", "Vintage", "Woody"};
        const char* const modes[] = {"Knobs", "Knobs", "Buttons"};
        for (int32_t i = 0; i < 3; ++i) {
            const MXMLItem& configuration = generator->GetConfiguration(i);
            EXPECT_EQ(ToUTF8(configuration.name), "RandomStyle");
            EXPECT_EQ(ToUTF8(configuration.GetAttribute(MString("Style"), MString())), order[i]);
            EXPECT_EQ(ToUTF8(configuration.GetAttribute(MString("EditorMode"), MString())), modes[i]);
            EXPECT_EQ(ToUTF8(configuration.GetAttribute(MString("EditMode"), MString())), i % 2 == 0 ? "1" : "0");
        }
        // Prepare schedules only the first delay; nothing is captured until Step runs.
        EXPECT_EQ(generator->delays, std::vector<int32_t>{MScreenshotGenerator::kFirstDelay});
        generator->Step();
        EXPECT_TRUE(generator->HoldsMarker());
        EXPECT_TRUE(MarkerLocked()) << "the marker is held locked while the run goes on";
        EXPECT_NE(StyleFile().find("Ozone"), std::string::npos) << "the first style is applied";
        RunToTheEnd(*generator);
        // The first delay is kFirstDelay, so that constant equals 60000; each of the three styles
        // adds one 4000 delay.
        EXPECT_EQ(generator->delays, (std::vector<int32_t>{60000, 4000, 4000, 4000}));
        EXPECT_EQ(target.captures, 3);
        for (int32_t i = 0; i < 3; ++i) {
            const std::string path = ToUTF8(generator->GetOutputPath(i));
            EXPECT_EQ(path, folder + "/SCREENSHOTS/Kestrune0" + std::to_string(i) + ".png");
            MBitmap saved;
            ASSERT_TRUE(test_png::DecodePNG(test_png::ReadFileBytes(path), saved)) << path;
            // File i decodes to low byte i*40, so it holds capture i and the files are numbered in
            // capture order.
            EXPECT_EQ(saved.GetRow(0)[0] & 0xFFu, uint32_t(i * 40));
        }
        EXPECT_FALSE(std::filesystem::exists(ToUTF8(generator->GetOutputPath(3))));
        EXPECT_FALSE(std::filesystem::exists(Marker()));
        EXPECT_EQ(StyleFile(), before);
        // Four applies: one for each of the three styles, and one more that rebuilds the editor
        // from the user's restored file.
        ASSERT_EQ(target.applied.size(), 4u);
        EXPECT_EQ(target.applied.back(), before) << "the editor is rebuilt with the user's own style";
        // Saved under a progress window of their own, with the switch already off.
        EXPECT_EQ(target.progressCaption, "Saving screenshots");
        EXPECT_EQ(target.progressCount, 3);
        // One progress step per saved picture, counting 1 to 3 against the count of 3.
        EXPECT_EQ(target.progressSteps, (std::vector<double>{1, 2, 3}));
        EXPECT_FALSE(target.progressOpen);
        EXPECT_FALSE(target.screenshotsOnWhileSaving);
        EXPECT_FALSE(target.screenshotsOn);
        EXPECT_TRUE(target.documentationOn) << "not asked for: left alone";
        EXPECT_TRUE(target.editMode);
        EXPECT_TRUE(target.errors.empty());
        // Cleared so that the second pass starts with no pictures and no style file left over from
        // the first.
        std::filesystem::remove_all(folder + "/SCREENSHOTS");
        std::filesystem::remove(styleFile);
    }
}

TEST_F(ScreenshotGeneratorTest, UserControlsPhotographEachStyleInBothEditModes)
{
    ScreenshotTargetProbe target(styleFile);
    target.userControls = true;
    target.editMode = false;
    auto generator = Make(target);
    generator->Prepare(true, false);
    // With user controls, each style is shot twice, with edit mode first 0 and then 1, so three
    // styles give six configurations.
    ASSERT_EQ(generator->GetConfigurationCount(), 6);
    const char* const styles[] = {"Ozone", "Ozone", "Vintage", "Vintage", "Woody", "Woody"};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(ToUTF8(generator->GetConfiguration(i).GetAttribute(MString("Style"), MString())), styles[i]);
        EXPECT_EQ(ToUTF8(generator->GetConfiguration(i).GetAttribute(MString("EditMode"), MString())),
                  i % 2 == 0 ? "0" : "1");
    }
}

TEST_F(ScreenshotGeneratorTest, AHeldMarkerWaitsALeftOverOneIsTakenOver)
{
    WriteStyleFile("mine");
    ScreenshotTargetProbe target(styleFile);
    auto generator = Make(target);
    generator->Prepare(true, false);
    // Another generator holds the marker locked.
    const int other = open(Marker().c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    generator->Step();
    generator->Step();
    EXPECT_FALSE(generator->HoldsMarker());
    // Each step that finds the marker locked asks for a 5000 wait and neither applies a style nor
    // touches the user's file.
    EXPECT_EQ(generator->delays, (std::vector<int32_t>{60000, 5000, 5000}));
    EXPECT_TRUE(target.applied.empty());
    EXPECT_EQ(StyleFile(), "mine");
    // It ends without removing the file: nobody holds it any more.
    close(other);
    generator->Step();
    EXPECT_TRUE(generator->HoldsMarker());
    EXPECT_TRUE(MarkerLocked());
    EXPECT_EQ(target.applied.size(), 1u);
    RunToTheEnd(*generator);
    EXPECT_FALSE(std::filesystem::exists(Marker()));
    EXPECT_EQ(StyleFile(), "mine");
}

TEST_F(ScreenshotGeneratorTest, EveryWayOutGivesTheStyleFileAndTheMarkerBack)
{
    struct Row {
        const char* way;
        bool failCapture;
        int stepsBeforeEnd; // -1: to the end
    };
    // The generator is destroyed either after running to the end with a failing capture, or after
    // two steps while the first style is on and the marker is held.
    const Row rows[] = {{"capture fails", true, -1}, {"closed in the middle of the run", false, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        WriteStyleFile("mine");
        ScreenshotTargetProbe target(styleFile);
        target.failCapture = row.failCapture;
        {
            auto generator = Make(target);
            generator->Prepare(true, false);
            if (row.stepsBeforeEnd < 0) {
                RunToTheEnd(*generator);
            } else {
                for (int step = 0; step < row.stepsBeforeEnd; ++step)
                    generator->Step();
                // Mid-run, the user's text has been replaced by a style configuration and the
                // marker exists; the destructor at the end of the block must undo both.
                EXPECT_NE(StyleFile(), "mine");
                EXPECT_TRUE(std::filesystem::exists(Marker()));
            }
        }
        EXPECT_EQ(StyleFile(), "mine");
        EXPECT_FALSE(std::filesystem::exists(Marker()));
        // Pictures are saved only when the run ends, so a run that is cut short leaves no picture
        // file behind.
        EXPECT_FALSE(std::filesystem::exists(folder + "/SCREENSHOTS/Kestrune00.png")) << "nothing saved early";
        if (row.failCapture) {
            EXPECT_EQ(target.errors, std::vector<std::string>{"The window cannot be captured."});
        }
    }
}

TEST_F(ScreenshotGeneratorTest, TheDocumentationIsMadeLastInTheUsersStyleWhileTheMarkerIsHeld)
{
    struct Row {
        bool screenshots, documentation, fail;
        int captures;
        std::vector<std::string> errors;
    };
    // Each row gives the screenshots and documentation flags, whether documentation throws, the
    // expected capture count and the expected error messages.
    const Row rows[] = {
        {false, true, false, 0, {}},
        {true, true, false, 3, {}},
        {false, true, true, 0, {"The documentation cannot be written."}},
        {true, false, false, 3, {}},
    };
    for (const Row& row : rows) {
        // The trace joins the three flags as digits, for example "110" for screenshots and
        // documentation with no failure.
        SCOPED_TRACE(std::to_string(row.screenshots) + std::to_string(row.documentation) + std::to_string(row.fail));
        WriteStyleFile("mine");
        ScreenshotTargetProbe target(styleFile);
        target.failDocumentation = row.fail;
        target.markerPath = Marker();
        auto generator = Make(target);
        generator->Prepare(row.screenshots, row.documentation);
        EXPECT_EQ(generator->delays.front(), MScreenshotGenerator::kFirstDelay);
        RunToTheEnd(*generator);
        EXPECT_TRUE(generator->IsFinished());
        EXPECT_EQ(target.captures, row.captures);
        EXPECT_EQ(target.errors, row.errors);
        // The documentation switch is turned off only when documentation was asked for; otherwise
        // it stays on.
        EXPECT_EQ(target.documentationOn, !row.documentation) << "switched off once used";
        EXPECT_FALSE(target.screenshotsOn);
        if (row.documentation) {
            ASSERT_EQ(target.documented.size(), 1u);
            EXPECT_EQ(target.documented[0], "mine") << "documented in the user's own style";
            EXPECT_EQ(target.appliedBeforeDocumentation, target.applied.size()) << "after the last rebuild";
            EXPECT_TRUE(target.markerDuringDocumentation);
        } else {
            EXPECT_TRUE(target.documented.empty());
        }
        // Only once, whatever steps follow.
        generator->Step();
        EXPECT_EQ(target.documented.size(), row.documentation ? 1u : 0u);
        EXPECT_FALSE(std::filesystem::exists(Marker()));
        EXPECT_EQ(StyleFile(), "mine");
        std::filesystem::remove_all(folder + "/SCREENSHOTS");
    }
}

TEST_F(ScreenshotGeneratorTest, NoStylesIsAnError)
{
    ScreenshotTargetProbe target(styleFile);
    target.styles.clear();
    auto generator = Make(target);
    try {
        generator->Prepare(true, false);
        FAIL() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(ToUTF8(exception.GetMessage()), "No styles are available.");
    }
    // Prepare throws before scheduling anything, so no delay is recorded.
    EXPECT_TRUE(generator->delays.empty());
}

TEST_F(ScreenshotGeneratorTest, ListHelpersClampAndIgnoreCase)
{
    MStringList list;
    for (const char* name : {"a", "b", "c", "d"})
        list.Add(MString(name));
    // Starting from abcd: moving 2 to 0 gives cabd; a from of -1 leaves it as cabd; moving 0 to 99
    // puts c last, giving abdc.
    MScreenshotGenerator::MoveListItem(list, 2, 0);
    MScreenshotGenerator::MoveListItem(list, -1, 0);
    MScreenshotGenerator::MoveListItem(list, 0, 99);
    std::string joined;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        joined += ToUTF8(list[i]);
    EXPECT_EQ(joined, "abdc");
    // The search ignores case, so "D" is found at index 2 of abdc; a name that is not in the list
    // gives -1.
    EXPECT_EQ(MScreenshotGenerator::FindStringIndex(list, MString("D")), 2);
    EXPECT_EQ(MScreenshotGenerator::FindStringIndex(list, MString("e")), -1);
}

}  // namespace
