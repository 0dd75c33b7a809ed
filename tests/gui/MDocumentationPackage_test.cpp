// The documentation package in a temporary home: the page that xmllint
// reads without complaint, its folder under the user's "Documentations",
// and the PDF made by fake converters put first on the search path.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MBuffer.h"
#include "core/MPath.h"
#include "gui/MControl.h"
#include "gui/MDocumentation.h"
#include "platform/carbon/EventLoop.h"
#include "platform/files/Files.h"
#include "tests/gui/DocumentationTestSupport.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"

namespace {

namespace fs = std::filesystem;
using gui_test::FilledControl;
using gui_test::PlaceFixed;

// Converts to UTF-8 without terminator handling; a null byte pointer gives an empty string, and
// the explicit size keeps every byte.
std::string Utf8Of(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    return std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
}

// Reads the file in binary whole; a file that cannot be opened yields an empty string.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A shown window with a documented button; the error box records.
struct PackagedWindow {
    // Members are built in declaration order, so the window system exists before the window calls
    // InitAsWindow. They are destroyed in reverse, so the window goes before the system.
    gui_test::VirtualMainLoopTime time;
    gui_test::TestWindows test;
    MControl window;
    MControl* owner = nullptr;

    // Builds a titled window with a help text containing markup and non-ASCII letters, plus one
    // filled button with its own help. It shows the window and ticks the timer so the window is
    // painted.
    explicit PackagedWindow(const char* id, MControl* ownerWindow = nullptr) : window(nullptr, MStringFromPlatformText(id))
    {
        window.SetControlType(2);
        window.SetHelp(MStringFromPlatformText("<name>Main</name> window: ÄÖÜ."));
        auto* button = new FilledControl(&window, "Ok", {0, 0, 200, 255});
        PlaceFixed(button, {10, 10}, {40, 20});
        button->SetControlType(6);
        button->SetHelp("<name>Ok</name> <img icon=ok /> closes.");
        window.InitAsWindow(ownerWindow, "", 0, {100, 100}, {120, 80}, false);
        PlaceFixed(&window, {100, 100}, {120, 80});
        window.PrepareWindowForDisplay();
        window.Show();
        test.windows.OnTimer();
        // Discards launch records made so far, so OpenedURLs later sees only what the test itself
        // launched.
        LaunchRecordsTake();
    }
    fs::path Documentations() const { return fs::path(Utf8Of(GetDocumentationsFolder())); }
};

// Runs xmllint's HTML parser on the page; its complaints, or empty.
std::string XmllintComplaints(const fs::path& page)
{
    // The path is single-quoted for the shell and stderr is merged into the captured output.
    const std::string command = "xmllint --html --noout '" + page.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        // A failing run with no output still yields a non-empty complaint, so the test cannot pass
        // on silence.
        const int status = pclose(pipe);
        if (status != 0 && output.empty())
            output = "xmllint failed";
    }
    return output;
}

TEST(DocumentationPackage, ThePageIsCleanUTF8HTMLInTheUsersDocumentationsFolder)
{
    PackagedWindow packaged("Vantrel Kestrune Ünïcode");
    const fs::path page = Utf8Of(GenerateHTMLDocumentation(&packaged.window));
    // The folder and title drop the id's leading prefix, while image names keep the full id.
    EXPECT_EQ(page, packaged.Documentations() / "Kestrune Ünïcode" / "index.htm") << "non-ASCII names intact";
    // The Documentations folder sits two levels below the temporary home's "data" folder.
    EXPECT_EQ(packaged.Documentations().parent_path().parent_path(), packaged.test.home.GetRoot() / "data")
        << "the user's data folder";
    const std::string text = ReadWhole(page);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
    EXPECT_NE(text.find("charset=UTF-8"), std::string::npos);
    EXPECT_NE(text.find("<title>Kestrune Ünïcode documentation</title>"), std::string::npos) << text;
    EXPECT_NE(text.find("window: ÄÖÜ."), std::string::npos);
    // The last 16 characters must be exactly the closing body and html tags.
    EXPECT_EQ(text.substr(text.size() - 16), "</body>\n</html>\n");
    EXPECT_NE(text.find("<div class=\"container1\"><h2>Used controls</h2>"), std::string::npos);
    EXPECT_EQ(XmllintComplaints(page), "");
    // Each control's picture is named from the window id, an underscore and the control id.
    EXPECT_TRUE(fs::exists(page.parent_path() / "images" / "Vantrel Kestrune Ünïcode_Ok.png"));
}

TEST(DocumentationPackage, DocumentationModeAddsTheTitleHeadingAndTheEditorItsFragments)
{
    struct Case {
        const char* what;
        bool documentationMode;
        bool mainEditor;
        bool heading;
        int emptyLinesBeforeEnd; // the editor's fragments: missing files write empty lines
    };
    const Case cases[] = {
        {"plain window", false, false, false, 0},
        {"documentation mode", true, false, true, 0},
        {"editor", false, true, false, 2},
        {"editor in documentation mode", true, true, true, 1},
    };
    for (const Case& c : cases) {
        PackagedWindow packaged("Main");
        packaged.test.windows.SetDocumentationMode(c.documentationMode);
        packaged.window.SetFlag(MControlFlag::MainEditor, c.mainEditor);
        const std::string text = ReadWhole(Utf8Of(GenerateHTMLDocumentation(&packaged.window)));
        EXPECT_EQ(text.find("<div class=\"nopagebreak\"><h1>Main documentation</h1></div>") != std::string::npos,
                  c.heading)
            << c.what;
        // For example, the editor case expects "</div>\n" followed by two empty lines, then the
        // closing tags.
        const std::string ending = "</div>\n" + std::string(size_t(c.emptyLinesBeforeEnd), '\n') + "</body>\n</html>\n";
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << c.what;
    }
}

TEST(DocumentationPackage, FolderNamesKeepOnlySafeCharacters)
{
    struct Case {
        const char* id;
        const char* name;
    };
    // Path separators and the listed special characters become underscores. A leading dot gains an
    // underscore prefix, and an empty id becomes "_". Non-ASCII letters, spaces and parentheses
    // are kept.
    const Case cases[] = {
        {"Vantrel Editor", "Editor"},
        {"vantrel editor", "editor"},
        {"../../evil", "_.._.._evil"},
        {"..", "_.."},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"x; rm -rf $HOME `id`", "x_ rm -rf _HOME _id_"},
        {"", "_"},
        {"Größe (2)", "Größe (2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8Of(GetDocumentationName(MStringFromPlatformText(c.id))), c.name) << c.id;
}

TEST(DocumentationPackage, AnIdWithParentStepsStaysInside)
{
    PackagedWindow packaged("../../outside");
    const fs::path page = Utf8Of(GenerateHTMLDocumentation(&packaged.window));
    // weakly_canonical resolves the ".." steps, so the comparison sees where the page really lies.
    const fs::path inside = fs::weakly_canonical(packaged.Documentations());
    EXPECT_EQ(fs::weakly_canonical(page).parent_path().parent_path(), inside) << page;
    EXPECT_FALSE(fs::exists(packaged.test.home.GetRoot() / "outside"));
}

TEST(DocumentationPackage, ASecondPackageEmptiesItsImagesButNeverFollowsALink)
{
    PackagedWindow packaged("Main");
    const fs::path page = Utf8Of(GenerateHTMLDocumentation(&packaged.window));
    const fs::path images = page.parent_path() / "images";
    // A stray file in images must be removed by the next generation.
    std::ofstream(images / "stale.png") << "old";
    GenerateHTMLDocumentation(&packaged.window);
    EXPECT_FALSE(fs::exists(images / "stale.png"));
    EXPECT_TRUE(fs::exists(images / "Main_Ok.png"));

    const fs::path outside = packaged.test.home.GetRoot() / "keep";
    fs::create_directories(outside);
    std::ofstream(outside / "precious.txt") << "keep";
    fs::remove_all(images);
    // The images folder is replaced by a link to an outside folder holding a file that must
    // survive.
    fs::create_directory_symlink(outside, images);
    GenerateHTMLDocumentation(&packaged.window);
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
    EXPECT_FALSE(fs::exists(outside / "Main_Ok.png")) << "no picture lands behind the link";
    // After generating, images is a real directory again rather than the link.
    EXPECT_FALSE(fs::is_symlink(images));
}

TEST(DocumentationPackage, ADialogHasNoUsedControlsChapter)
{
    // The dialog is owned by another shown window; its page must have no "Used controls" chapter.
    MControl* ownerWindow = nullptr;
    PackagedWindow top("Top");
    ownerWindow = &top.window;
    MControl dialog(nullptr, "Dialog");
    PlaceFixed(new FilledControl(&dialog, "x", {0, 0, 0, 255}), {0, 0}, {20, 20});
    dialog.SetHelp("A dialog.");
    dialog.InitAsWindow(ownerWindow, "", 0, {0, 0}, {50, 50}, false);
    dialog.PrepareWindowForDisplay();
    dialog.Show();
    const std::string text = ReadWhole(Utf8Of(GenerateHTMLDocumentation(&dialog)));
    EXPECT_EQ(text.find("Used controls"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 8), "</html>\n");
}

// A folder put first on the search path, holding a "wkhtmltopdf" script.
class FakeConverter {
public:
    // Writes an executable shell script named wkhtmltopdf into root/bin and puts that folder first
    // on PATH.
    FakeConverter(const fs::path& root, const std::string& body) : fFolder(root / "bin")
    {
        fs::create_directories(fFolder);
        const fs::path script = fFolder / "wkhtmltopdf";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        chmod(script.c_str(), 0755);
        // An unset PATH is saved as empty, so the destructor restores it as empty rather than
        // unset.
        fPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (fFolder.string() + ":" + fPath).c_str(), 1);
    }
    // Restoring PATH in the destructor keeps the fake script from reaching later tests; copying is
    // deleted so it is restored once.
    ~FakeConverter() { setenv("PATH", fPath.c_str(), 1); }
    FakeConverter(const FakeConverter&) = delete;
    FakeConverter& operator=(const FakeConverter&) = delete;
    const fs::path& GetFolder() const { return fFolder; }

private:
    fs::path fFolder;
    std::string fPath;
};

// Takes and clears the launch records and keeps the arguments of ICLaunchURL calls in order.
std::vector<std::string> OpenedURLs()
{
    std::vector<std::string> urls;
    for (const LaunchRecord& record : LaunchRecordsTake())
        if (record.call == "ICLaunchURL")
            urls.push_back(record.argument);
    return urls;
}

TEST(DocumentationPackage, FailingConvertersGiveTheErrorBoxAndOpenNothing)
{
    struct Case {
        const char* what;
        const char* script;
        const char* message;
    };
    // Exiting 3 fails even with a file written. No file and an empty file both count as not
    // written. A sleep longer than the short timeout counts as not finishing.
    const Case cases[] = {
        {"failing", "echo '%PDF' > \"$3\"; exit 3", "The PDF converter failed."},
        {"writing nothing", "exit 0", "did not write"},
        {"writing an empty file", ": > \"$3\"", "did not write"},
        {"never ending", "exec sleep 100", "did not finish in time"},
    };
    for (const Case& c : cases) {
        PackagedWindow packaged("Main");
        FakeConverter converter(packaged.test.home.GetRoot(), c.script);
        gui_test::ErrorBoxWatch errors(packaged.test);
        // The short timeout applies only to this call; the long one is set back so later cases and
        // tests use it.
        SetDocumentationConverterTimeout(300);
        GeneratePDFDocumentation(&packaged.window);
        SetDocumentationConverterTimeout(60000);
        ASSERT_EQ(errors.GetTexts().size(), 1u) << c.what;
        EXPECT_NE(errors.GetTexts()[0].find(c.message), std::string::npos) << c.what << ": " << errors.GetTexts()[0];
        // One window left means the progress window was closed after the failure.
        EXPECT_EQ(packaged.test.windows.GetWindows().GetCount(), 1) << "no progress window is left: " << c.what;
        EXPECT_TRUE(OpenedURLs().empty()) << c.what;
    }
}

TEST(DocumentationPackage, AMissingConverterIsReported)
{
    PackagedWindow packaged("Main");
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    // PATH points at a folder that does not exist, so the converter cannot be found. It is
    // restored before the assertions, so a failing check cannot leave it changed.
    setenv("PATH", (packaged.test.home.GetRoot() / "nothing").c_str(), 1);
    gui_test::ErrorBoxWatch errors(packaged.test);
    GeneratePDFDocumentation(&packaged.window);
    setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(errors.GetTexts().size(), 1u);
    EXPECT_NE(errors.GetTexts()[0].find("wkhtmltopdf"), std::string::npos) << errors.GetTexts()[0];
    EXPECT_TRUE(OpenedURLs().empty());
}

TEST(DocumentationPackage, TheConverterGetsItsArgumentsWithoutAShellAndThePDFOpensAsAFile)
{
    // The id holds shell syntax; the script records its argument count and its three arguments
    // beside itself, then writes a PDF header.
    PackagedWindow packaged("x; touch PWNED $(touch PWNED2)");
    FakeConverter converter(packaged.test.home.GetRoot(),
                            "printf '%s\\n' \"$#\" \"$1\" \"$2\" \"$3\" > \"$(dirname \"$0\")/arguments\"; echo '%PDF-1.4' > \"$3\"");
    gui_test::ErrorBoxWatch errors(packaged.test);
    GeneratePDFDocumentation(&packaged.window);
    EXPECT_TRUE(errors.GetTexts().empty()) << errors.GetTexts().front();
    EXPECT_EQ(packaged.test.windows.GetWindows().GetCount(), 1) << "the progress window is gone";
    std::istringstream arguments(ReadWhole(converter.GetFolder() / "arguments"));
    std::string count, option, page, pdf;
    std::getline(arguments, count);
    std::getline(arguments, option);
    std::getline(arguments, page);
    std::getline(arguments, pdf);
    // Exactly three arguments arrive: the option, the page and the output PDF, with the id's
    // characters replaced as in the folder name table.
    EXPECT_EQ(count, "3");
    EXPECT_EQ(option, "--enable-local-file-access");
    const fs::path folder = packaged.Documentations() / "x_ touch PWNED _(touch PWNED2)";
    EXPECT_EQ(page, (folder / "index.htm").string());
    EXPECT_EQ(pdf, (folder / "x_ touch PWNED _(touch PWNED2)_documentation.pdf").string());
    // The PDF is handed to the launcher as a file URL, never run.
    EXPECT_EQ(OpenedURLs(), std::vector<std::string>{"file://" + pdf}) << "opened, never executed";
    // The marker files that the id's commands would create are absent from the working, home and
    // script folders.
    for (const fs::path& place : {fs::current_path(), packaged.test.home.GetRoot(), converter.GetFolder()}) {
        EXPECT_FALSE(fs::exists(place / "PWNED"));
        EXPECT_FALSE(fs::exists(place / "PWNED2"));
    }
}

TEST(DocumentationPackage, TheRealConverterWhereInstalled)
{
    // The test is skipped where no real wkhtmltopdf is on the search path.
    if (std::system("command -v wkhtmltopdf > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "wkhtmltopdf is not installed";
    PackagedWindow packaged("Main");
    gui_test::ErrorBoxWatch errors(packaged.test);
    GeneratePDFDocumentation(&packaged.window);
    EXPECT_TRUE(errors.GetTexts().empty()) << errors.GetTexts().front();
    const std::vector<std::string> urls = OpenedURLs();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(ReadWhole(urls[0].substr(7)).rfind("%PDF", 0), 0u);
}

}  // namespace
