// The online preset exchange against a loopback Python server: deflated and
// plain offers, empty, nameless, oversized and stalled replies, and a send
// that is not answered "OK".
#include "PresetTestSupport.h"
#include "tests/presets/ExchangeServerSupport.h"

#include "core/MDateTime.h"
#include "core/MException.h"
#include "io/MFile.h"
#include "presets/MPresetExchange.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>

using namespace presettest;

namespace {

const char* const kLocalFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets ExchangeIndex=\"4\">"
    "<preset name=\"Mine\" value=\"local\"/><preset name=\"My preset\" value=\"unsent\"/>"
    "<Directory Name=\"Empty\"/></Testpresets>\n";

// One server for the whole suite; each test picks its replies by the path.
class PresetExchangeTest : public ::testing::Test {
protected:
    static inline TemporaryFolder* serverFolder = nullptr;
    static inline LoopbackExchangeServer* server = nullptr;
    static inline std::string port;

    static void SetUpTestSuite()
    {
        serverFolder = new TemporaryFolder;
        server = new LoopbackExchangeServer(KESTRUNE_EXCHANGE_SERVER, serverFolder->root);
        port = server->port;
    }

    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        delete serverFolder;
    }

    TemporaryFolder folder;
    OwnedManager m{folder.root};

    std::string PresetsPath() const { return folder.Path("Testpresets.xml"); }

    void Start(const char* mode)
    {
        ASSERT_FALSE(port.empty()) << "the exchange server did not start";
        m.manager.SetExchangeAddress(
            FromUTF8("http://127.0.0.1:" + port + "/" + mode + "/monlinepresetexchange.php"));
        m.manager.SetExchangeTimeout(1500);
        WriteFile(PresetsPath(), kLocalFile);
        WriteFile(serverFolder->Path("log"), "");
    }

    int32_t Exchange() { return PerformOnlinePresetExchange(m.manager, m.manager.GetExchangeAddress(), nullptr); }
    std::string Log() const { return ReadFile(serverFolder->Path("log")); }
};

TEST_F(PresetExchangeTest, OffersAreMergedAndUnexchangedPresetsSent)
{
    for (const char* mode : {"deflated", "plain"}) {
        SCOPED_TRACE(mode);
        Start(mode);
        EXPECT_EQ(Exchange(), 2); // "Old" is below the known index; "Mine" exists
        m.manager.LoadPresets(false, nullptr);
        MXMLItem& root = m.manager.GetPresets();
        EXPECT_EQ(Text(root.GetAttribute("ExchangeIndex", "")), "5");
        EXPECT_TRUE(root.FindAttribute("LastOnlineExchange"));
        MPresetList list;
        CollectPresetList(root, list, false);
        std::vector<std::string> names;
        for (MXMLItem* preset : list)
            names.push_back(Text(preset->GetAttribute("name", "")) + ":" + Text(preset->GetAttribute("ExchangeIndex", "")));
        EXPECT_EQ(names, (std::vector<std::string>{"Mine:0", "My preset:0", "Fresh:5", "Inside:5"}));
        MXMLItem settings;
        m.manager.DecodePresetSettings(*list[0], settings);
        EXPECT_EQ(Text(settings.GetAttribute("value", "")), "local");
        const std::string log = Log();
        EXPECT_EQ(log.rfind("receive Test\nsend Test ", 0), 0u) << log;
        EXPECT_NE(log.find("name=\"Mine\""), std::string::npos);
        EXPECT_EQ(log.find("My preset"), std::string::npos);
        // A folder with a name is sent even when nothing is left in it.
        EXPECT_NE(log.find("Name=\"Empty\""), std::string::npos);
    }
}

TEST_F(PresetExchangeTest, RepliesThatFailLeaveTheFileAsItWas)
{
    struct Case {
        const char* mode;
        const char* message; // null: any
        bool stampsTheAttempt;
    };
    const Case cases[] = {
        {"empty", "Could not access the preset exchange server.", true},
        {"nameless", "Could not find required attribute (name).", false},
        {"oversized", nullptr, false},
        {"bomb", "The compressed data unpacks to more than 8 MB; it is refused.", false},
        {"stalled", nullptr, false},
        {"trickle", "Timed out waiting for the HTTP reply.", false},
        {"busy", "Busy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Start(c.mode);
        const auto start = std::chrono::steady_clock::now();
        const MException thrown = Thrown([&] { Exchange(); });
        if (c.message) {
            EXPECT_EQ(Text(thrown.GetMessage()), c.message);
        }
        // The stalled server sleeps 5 s and the trickling one takes 8 s; the
        // exchange gives up at its time-out. The other replies cost only
        // work, which a loaded machine under the sanitizers stretches: their
        // bound only catches a hang.
        const bool waited = std::string(c.mode) == "stalled" || std::string(c.mode) == "trickle";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(waited ? 4 : 30));
        const std::string file = ReadFile(PresetsPath());
        if (c.stampsTheAttempt) {
            EXPECT_NE(file.find("LastOnlineExchange"), std::string::npos);
            EXPECT_EQ(file.find("ExchangeIndex=\"0\""), std::string::npos);
        } else {
            EXPECT_EQ(file, kLocalFile);
        }
    }
}

TEST_F(PresetExchangeTest, LoadPresetsRunsADueExchangeAndReloads)
{
    Start("deflated");
    m.manager.LoadPresets(true, nullptr);
    MPresetList list;
    CollectPresetList(m.manager.GetPresets(), list, false);
    EXPECT_EQ(list.GetCount(), 4);
    // Not due again within the interval: no second request.
    m.manager.LoadPresets(true, nullptr);
    const std::string log = Log();
    EXPECT_EQ(log.find("receive", 1), std::string::npos);
}

TEST_F(PresetExchangeTest, AnExchangeIsDueOnlyAfterTheWholeInterval)
{
    struct Case {
        int64_t age; // seconds since the last exchange; -1: never exchanged
        bool runs;
    };
    const Case cases[] = {{-1, true}, {604800, false}, {604801, true}, {3600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        // Repeated when the clock's second turned over during the call.
        for (int attempt = 0; attempt < 5; ++attempt) {
            Start("deflated");
            const MDateTime now = MDateTime::GetCurrent();
            std::string file = kLocalFile;
            if (c.age >= 0) {
                const int64_t seconds = now.ToSeconds() - c.age;
                MDateTime last;
                MDateTime::SetFromDays(last.date, seconds / 86400);
                last.time.hours = uint8_t(seconds % 86400 / 3600);
                last.time.minutes = uint8_t(seconds % 3600 / 60);
                last.time.seconds = uint8_t(seconds % 60);
                file.replace(file.find(" ExchangeIndex"), 0, " LastOnlineExchange=\"" + Text(last.ToString()) + "\"");
            }
            WriteFile(PresetsPath(), file);
            OwnedManager fresh(folder.root);
            fresh.manager.SetExchangeAddress(m.manager.GetExchangeAddress());
            fresh.manager.SetExchangeTimeout(1500);
            fresh.manager.LoadPresets(true, nullptr);
            if (MDateTime::GetCurrent().ToSeconds() != now.ToSeconds())
                continue;
            EXPECT_EQ(Log().find("receive") != std::string::npos, c.runs);
            break;
        }
    }
}

TEST_F(PresetExchangeTest, ACancelBeforeTheSendWritesNothing)
{
    struct CancellingView : MPresetViewPort {
        std::vector<int32_t> stages;
        void ExchangeProgress(int32_t stage, const MString&) override
        {
            stages.push_back(stage);
            if (stage == 4)
                MThrow("Processing has been cancelled.");
        }
    } view;
    Start("deflated");
    m.manager.SetViewPort(&view);
    EXPECT_EQ(Text(Thrown([&] { Exchange(); }).GetMessage()), "Processing has been cancelled.");
    EXPECT_EQ(view.stages, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ReadFile(PresetsPath()), kLocalFile);
    EXPECT_EQ(Log(), "receive Test\n");
}

TEST_F(PresetExchangeTest, AnUnreadablePresetsFileStopsTheExchangeBeforeSending)
{
    Start("deflated");
    std::remove(PresetsPath().c_str());
    WriteFile(PresetsPath(), "<Testpresets><preset");
    EXPECT_THROW(Exchange(), MException);
    EXPECT_EQ(Log(), "receive Test\n");
}

// A damaged library that repeats the file kept aside last (a damaged
// machine-wide library, copied anew while the user has none of their own)
// was told of when that file was kept: the exchange takes it as an empty
// library and writes what it receives to a new file. A library damaged
// otherwise is kept too, and stops the exchange with its notice.
TEST_F(PresetExchangeTest, ALibraryDamagedAsTheOneKeptBeforeIsAnEmptyLibrary)
{
    struct Case {
        const char* what;
        const char* library;
        const char* told; // null: the exchange goes on
    };
    const std::string keptBefore = "<Testpresets><preset name=\"A\" value=\"1\"/>";
    const Case cases[] = {
        {"the same bytes as the file kept before", keptBefore.c_str(), nullptr},
        {"damaged otherwise", "<Testpresets><preset name=\"B\" value=\"2\"/>",
         "is damaged and has been kept as"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start("deflated");
        WriteSettledFile(PresetsPath() + ".damaged-1", keptBefore);
        WriteSettledFile(PresetsPath(), c.library);
        if (c.told) {
            const std::string message = Text(Thrown([&] { Exchange(); }).GetMessage());
            EXPECT_NE(message.find(std::string(c.told) + " \"" + PresetsPath() + ".damaged-2\""), std::string::npos)
                << message;
            EXPECT_EQ(ReadFile(PresetsPath() + ".damaged-2"), c.library);
            EXPECT_EQ(Log(), "receive Test\n");
        } else {
            int32_t merged = 0;
            EXPECT_NO_THROW(merged = Exchange());
            EXPECT_GT(merged, 0);
            MXMLItem written;
            written.LoadFromFile(FromUTF8(PresetsPath()));
            EXPECT_NE(written.FindSubItemByAttribute("preset", "name", "Fresh"), nullptr);
            EXPECT_EQ(written.FindSubItemByAttribute("preset", "name", "A"), nullptr);
            EXPECT_FALSE(MFile::Exists(FromUTF8(PresetsPath() + ".damaged-2")));
        }
        EXPECT_EQ(ReadFile(PresetsPath() + ".damaged-1"), keptBefore);
        std::remove((PresetsPath() + ".damaged-1").c_str());
        std::remove((PresetsPath() + ".damaged-2").c_str());
    }
}

}  // namespace
