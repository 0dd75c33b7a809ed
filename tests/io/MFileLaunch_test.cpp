/*
 * Checks how MFile starts programs and opens addresses. ExecuteFile runs a file directly with its
 * arguments in a chosen folder and returns the wait status, and hands folders to the platform's
 * LSOpenFSRef. OpenURL and ExecuteMail produce recorded Internet Config calls and also pass the
 * address to an opener program named by an environment variable. The LaunchTest fixture writes two
 * shell scripts, one recording its arguments and folder and one appending what it received to
 * opened, and points the opener variable at the second. Recorded platform calls are read through
 * LaunchRecordsTake, which SetUp and TearDown call so each test starts and ends with none.
 */
#include "FileTestSupport.h"

#include "core/MStringList.h"
#include "io/MFile.h"
#include "platform/files/Files.h"
#include "tests/support/ScopedEnvironment.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

class LaunchTest : public TemporaryFolderTest {
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        LaunchRecordsTake();
        MakeFolder("work");
        // Writes its arguments, one a line, and its folder, then ends with 3.
        WriteFile("record", "#!/bin/sh\nprintf '%s\\n' \"$@\" > arguments\npwd > folder\nexit 3\n");
        // 0755 makes the script executable, so it is run directly.
        chmod(Path("record").c_str(), 0755);
        // The desktop's opener stand-in: writes its argument count and its
        // arguments, one a line, into "opened" (appending).
        WriteFile("opener", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + Path("opened") + "'\n");
        chmod(Path("opener").c_str(), 0755);
        // Kept as a member so the opener variable stays set for the whole test, and cleared first
        // in TearDown.
        fOpener = std::make_unique<ScopedEnvironment>(kLaunchOpenerVariable, Path("opener").c_str());
    }
    void TearDown() override
    {
        fOpener.reset();
        // noErr undoes any failure a test injected with LaunchSetFailure.
        LaunchSetFailure(noErr);
        LaunchRecordsTake();
        TemporaryFolderTest::TearDown();
    }
    std::unique_ptr<ScopedEnvironment> fOpener;
};

TEST_F(LaunchTest, ArgumentsReachTheProgramExactlyAndNoShellReadsThem)
{
    // If any of these were read by a shell, a file named pwned would appear in work or the
    // recorded lines would differ.
    const std::vector<std::string> arguments = {
        "two words", "$(touch pwned)", "`touch pwned`", "; touch pwned", "*", "\"quoted\"", "-n", "\xD0\xB6",
    };
    MStringList list;
    for (const std::string& argument : arguments)
        list.Add(FromUTF8(argument));
    // With waiting, the result is the raw wait status, so WIFEXITED and WEXITSTATUS decode the
    // script's exit 3.
    const int32_t status = MFile::ExecuteFile(At("record"), &list, At("work"), true);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    std::string expected;
    for (const std::string& argument : arguments)
        expected += argument + "\n";
    EXPECT_EQ(ReadFile("work/arguments"), expected);
    // pwd shows the program ran in the given work folder.
    EXPECT_EQ(ReadFile("work/folder"), Path("work") + "\n");
    // Only the two recording files exist, so none of the touch commands ran.
    EXPECT_EQ(Names("work"), (std::vector<std::string>{"arguments", "folder"}));
    // A plain program makes no recorded platform call.
    EXPECT_TRUE(LaunchRecordsTake().empty());
}

TEST_F(LaunchTest, AFileThatIsNoProgramIsNeverHandedToTheShell)
{
    // execvp would run this with /bin/sh.
    WriteFile("script-without-interpreter", "touch pwned\n");
    chmod(Path("script-without-interpreter").c_str(), 0755);
    WriteFile("not-executable", "#!/bin/sh\ntouch pwned\n");
    // Each of the three must fail with the same message whether waiting or not, and nothing may be
    // run in work.
    for (const char* program : {"script-without-interpreter", "not-executable", "missing"}) {
        for (const bool wait : {true, false}) {
            const MException failure = Thrown([&] { MFile::ExecuteFile(At(program), nullptr, At("work"), wait); });
            EXPECT_EQ(Text(failure.GetMessage()), "Could not execute file \"" + Path(program) + "\".");
        }
    }
    EXPECT_EQ(Names("work"), std::vector<std::string>{});
}

TEST_F(LaunchTest, ProgramsOnTheSearchPathAndTheirStatus)
{
    // A bare name is found on the search path; true gives status 0 and false gives exit 1.
    EXPECT_EQ(MFile::ExecuteFile(MString("true"), nullptr, MString(), true), 0);
    const int32_t status = MFile::ExecuteFile(MString("false"), nullptr, MString(), true);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // A missing working folder is reported as a failure to execute the file.
    const MException failure = Thrown([&] { MFile::ExecuteFile(At("record"), nullptr, At("missing-folder"), true); });
    EXPECT_EQ(Text(failure.GetMessage()), "Could not execute file \"" + Path("record") + "\".");
}

TEST_F(LaunchTest, WithoutWaitingTheProgramRunsOnItsOwn)
{
    // Without waiting, the call returns 0 at once; the test then polls up to 10 seconds for the
    // folder file to be written.
    EXPECT_EQ(MFile::ExecuteFile(At("record"), nullptr, At("work"), false), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadFile("work/folder").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(ReadFile("work/folder"), Path("work") + "\n");
}

TEST_F(LaunchTest, AFolderIsOpenedByLaunchServices)
{
    MakeFolder("Synth.app");
    // A path ending in a slash names a folder; it reaches LSOpenFSRef with the slash removed.
    EXPECT_EQ(MFile::ExecuteFile(FromUTF8(Path("Synth.app") + "/"), nullptr, MString(), true), 0);
    EXPECT_EQ(LaunchRecordsTake(), (std::vector<LaunchRecord>{{"LSOpenFSRef", Path("Synth.app")}}));
    // An injected failure code makes the folder open throw the usual execution message.
    LaunchSetFailure(-10810);
    const MException failure = Thrown([&] { MFile::ExecuteFile(At("Synth.app"), nullptr, MString(), false); });
    EXPECT_EQ(Text(failure.GetMessage()), "Could not execute file \"" + Path("Synth.app") + "\".");
}

std::vector<LaunchRecord> Opened(const std::string& url)
{
    const int32_t length = int32_t(url.size());
    // The three calls expected for one opened address: start, launch with the selection spanning
    // the whole url (0 to its length), and stop.
    return {{"ICStart", "Psi "}, {"ICLaunchURL", url, 0, length}, {"ICStop", ""}};
}

TEST_F(LaunchTest, AddressesAreRecordedExactly)
{
    struct Case {
        std::string address;
        std::vector<LaunchRecord> expected;
    };
    const Case cases[] = {
        {"", {}},
        {"/Users/x/a.pdf", Opened("file:///Users/x/a.pdf")},
        {"https://example.com/a?b=c&d", Opened("https://example.com/a?b=c&d")},
        {"/tmp/\xD0\xB6.pdf", Opened("file:///tmp/\xD0\xB6.pdf")},
    };
    for (const Case& c : cases) {
        MFile::OpenURL(FromUTF8(c.address));
        EXPECT_EQ(LaunchRecordsTake(), c.expected) << c.address;
    }
}

TEST_F(LaunchTest, NothingIsLaunchedWhenInternetConfigDoesNotStart)
{
    // When start fails, neither launch nor stop is recorded.
    LaunchSetFailure(-1);
    MFile::OpenURL(MString("https://example.com"));
    EXPECT_EQ(LaunchRecordsTake(), (std::vector<LaunchRecord>{{"ICStart", "Psi "}}));
}

TEST_F(LaunchTest, MailAddressesCarryAnEscapedSubject)
{
    struct Case {
        const char* address;
        std::string subject;
        std::string url;
    };
    // The subject is percent-encoded byte by byte over its UTF-8 form. Space becomes %20 and &, =
    // and / become %26, %3D and %2F, so a subject cannot add parameters. An empty subject leaves
    // out ?subject= entirely.
    const Case cases[] = {
        {"support@example.com", "Kestrune", "mailto: support@example.com?subject=Kestrune"},
        {"support@example.com", "", "mailto: support@example.com"},
        {"a@b.c", "Kestrune 8.10", "mailto: a@b.c?subject=Kestrune%208.10"},
        {"a@b.c", "x&attach=/etc/passwd", "mailto: a@b.c?subject=x%26attach%3D%2Fetc%2Fpasswd"},
        {"a@b.c", "\xC3\xA9t\xC3\xA9", "mailto: a@b.c?subject=%C3%A9t%C3%A9"},
    };
    for (const Case& c : cases) {
        MFile::ExecuteMail(MString(c.address), FromUTF8(c.subject));
        EXPECT_EQ(LaunchRecordsTake(), Opened(c.url)) << c.subject;
    }
}

// Each address reaches the desktop's opener whole, as its one argument,
// however it is written: no shell splits it or runs what it holds.
TEST_F(LaunchTest, TheOpenerGetsTheAddressAsItsOneArgument)
{
    struct Case {
        std::string address;
        bool mail;
        std::string argument;
    };
    const Case cases[] = {
        {"https://example.com/a?b=c&d", false, "https://example.com/a?b=c&d"},
        {"https://example.com/$(touch pwned);`touch pwned` a b", false,
         "https://example.com/$(touch pwned);`touch pwned` a b"},
        {"/tmp/x y.pdf", false, "file:///tmp/x y.pdf"},
        {"support@example.com", true, "mailto: support@example.com?subject=Kestrune%208.10"},
    };
    for (const Case& c : cases) {
        // The opener appends to opened, so the file is removed before each case to hold only that
        // call.
        std::remove(Path("opened").c_str());
        const bool opened = c.mail ? MFile::ExecuteMail(FromUTF8(c.address), MString("Kestrune 8.10"))
                                   : MFile::OpenURL(FromUTF8(c.address));
        EXPECT_TRUE(opened) << c.address;
        // The opener writes $# first, so 1 shows the address arrived as exactly one argument.
        EXPECT_EQ(ReadFile("opened"), "1\n" + c.argument + "\n") << c.address;
    }
    // The opener runs in this process's folder.
    EXPECT_NE(access("pwned", F_OK), 0);
}

// An opener that fails, or none at all, is reported; an empty address asks
// for nothing and starts nothing.
TEST_F(LaunchTest, AFailedOpenerIsReported)
{
    WriteFile("failing", "#!/bin/sh\nexit 4\n");
    chmod(Path("failing").c_str(), 0755);
    struct Case {
        std::string opener;
        bool succeeds;
    };
    // A failing script, a missing path and the bare name false all give false; only the recording
    // opener succeeds.
    const Case cases[] = {{Path("failing"), false}, {Path("missing"), false}, {"false", false}, {Path("opener"), true}};
    for (const Case& c : cases) {
        const ScopedEnvironment opener(kLaunchOpenerVariable, c.opener.c_str());
        EXPECT_EQ(MFile::OpenURL(MString("https://example.com")), c.succeeds) << c.opener;
        EXPECT_EQ(MFile::ExecuteMail(MString("a@b.c"), MString("s")), c.succeeds) << c.opener;
    }
    std::remove(Path("opened").c_str());
    // An empty address returns true without starting the opener, so opened is never created.
    EXPECT_TRUE(MFile::OpenURL(MString()));
    EXPECT_FALSE(Present("opened"));
}

}  // namespace
