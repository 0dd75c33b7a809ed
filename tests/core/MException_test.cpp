/*
 * Checks how entry points turn exceptions into fallback values, debug reports and shown messages,
 * then how MException copies, MCheckIndex and the translation dictionary behave, and finally the
 * replaceable memory table. The two fixtures each install a replacement in SetUp, either a
 * debug-report hook or allocate and free wrappers, and put the previous or default one back in
 * TearDown, so no test leaves its replacement behind. Both fixtures record into static vectors
 * because the lambdas they install capture nothing. Each fixture clears its vectors first, since
 * the vectors outlive a single test.
 */
#include "core/MException.h"
#include "core/MMemory.h"
#include "core/MTranslate.h"

#include "tests/core/MStringTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

// Huge requests must fail with null (and so with "Out of memory.") rather
// than stop the sanitizer build; this holds for every test of the core
// executable, where failing with null is what the framework expects too.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

// Keeps only the low 8 bits of each unit, so it suits ASCII messages only; U+0430, for example,
// would come out as byte 0x30.
std::string Bytes(const MString& text)
{
    std::string bytes;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        bytes += static_cast<char>(text.GetChar(i) & 0xFF);
    return bytes;
}

// Collects what DebugReport receives while a test runs.
class DebugReportTest : public ::testing::Test {
protected:
    // Clears the reports before installing the hook, because the vector is shared by every test of
    // this fixture.
    void SetUp() override
    {
        sReports.clear();
        // Keeps the hook that was in place so TearDown can restore it.
        fPrevious = SetDebugReportHook([](const MString& text) { sReports.push_back(Bytes(text)); });
    }
    void TearDown() override { SetDebugReportHook(fPrevious); }

    static std::vector<std::string> sReports;
    MDebugReportHook fPrevious = nullptr;
};
std::vector<std::string> DebugReportTest::sReports;

// A foreign exception, whether a standard exception, an int or bad_alloc, is reported as "SYSTEM
// EXCEPTION! " plus the entry's name, and the call yields the fallback it was given.
TEST_F(DebugReportTest, AnotherExceptionIsReportedAndGivesTheNeutralValue)
{
    const double value =
        MEntryPoint("MAudioPlugin::GetParameter", []() -> double { throw std::runtime_error("boom"); }, 0.0);
    EXPECT_EQ(value, 0.0);
    const bool flag = MEntryPoint("MHost::Flag", []() -> bool { throw 42; }, false);
    EXPECT_FALSE(flag);
    // With no fallback argument the body returns nothing, but the failure is still reported.
    MEntryPoint("MLibraryDLLInitialize", [] { throw std::bad_alloc(); });
    EXPECT_EQ(sReports, (std::vector<std::string>{"SYSTEM EXCEPTION! MAudioPlugin::GetParameter",
                                                  "SYSTEM EXCEPTION! MHost::Flag",
                                                  "SYSTEM EXCEPTION! MLibraryDLLInitialize"}));
}

TEST_F(DebugReportTest, MExceptionIsDroppedSilently)
{
    // Neither MThrow nor a failing MCheckIndex produces a report; MCheckIndex(3, 3) fails because
    // an index equal to the count is out of range.
    const int32_t value = MEntryPoint("MTimer::Tick", []() -> int32_t { MThrow("Out of memory."); }, -1);
    EXPECT_EQ(value, -1);
    MEntryPoint("MWindow::OnClick", [] { MCheckIndex(3, 3); });
    EXPECT_TRUE(sReports.empty());
}

TEST_F(DebugReportTest, ABodyThatReturnsGivesItsResult)
{
    // A body that finishes normally has its result passed through, and the fallback is ignored.
    EXPECT_EQ(MEntryPoint("MPlugin::GetValue", [] { return 7; }, 0), 7);
    const MString text = MEntryPoint("MPlugin::GetName", [] { return MString("name"); }, MString());
    EXPECT_EQ(text, "name");
    int calls = 0;
    MEntryPoint("MPlugin::Run", [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sReports.empty());
}

// Only an MException's message reaches the show callback. A foreign exception is reported instead
// of shown, and a body that does not throw shows nothing.
TEST_F(DebugReportTest, GuiCommandsShowTheMessageOfAnMException)
{
    std::vector<std::string> shown;
    auto show = [&](const MString& message) { shown.push_back(Bytes(message)); };
    MEntryPointShowingMessage("MPresetManager::Save", [] { MThrow("Could not save."); }, show);
    MEntryPointShowingMessage("MPresetManager::Load", [] { throw std::logic_error("x"); }, show);
    MEntryPointShowingMessage("MPresetManager::Rename", [] {}, show);
    EXPECT_EQ(shown, std::vector<std::string>{"Could not save."});
    EXPECT_EQ(sReports, std::vector<std::string>{"SYSTEM EXCEPTION! MPresetManager::Load"});
    // A failing error box is handled by the same rule.
    MEntryPointShowingMessage("MPresetManager::Delete", [] { MThrow("Could not delete."); },
                              [](const MString&) { throw std::runtime_error("no window"); });
    // The error box threw a foreign exception while showing the message, so the failure is
    // reported under the entry's name.
    EXPECT_EQ(sReports.back(), "SYSTEM EXCEPTION! MPresetManager::Delete");
}

TEST_F(DebugReportTest, AFailedAllocationInAGuiCommandIsShownAndReported)
{
    std::vector<std::string> shown;
    auto show = [&](const MString& message) { shown.push_back(Bytes(message)); };
    // bad_alloc is the one foreign exception that is both shown, as "Out of memory.", and
    // reported.
    MEntryPointShowingMessage("MPresetWindow::OnImportPresets", [] { throw std::bad_alloc(); }, show);
    EXPECT_EQ(shown, std::vector<std::string>{"Out of memory."});
    EXPECT_EQ(sReports, std::vector<std::string>{"SYSTEM EXCEPTION! MPresetWindow::OnImportPresets"});
}

// Debug builds leave a trace of what an entry point drops on standard error:
// a foreign exception's report when no hook is set, and an MException's
// message, which the hook never sees. Release builds write nothing.
TEST(DebugTrace, DroppedExceptionsAreTracedOnStandardErrorInDebugBuilds)
{
    // Without a hook, reports go to standard error, where the capture below can see them. The
    // previous hook is restored only after the capture ends.
    const MDebugReportHook previous = SetDebugReportHook(nullptr);
    ::testing::internal::CaptureStderr();
    MEntryPoint("MTimer::Tick", [] { MThrowUntranslated("Refused."); });
    MEntryPoint("MLibraryDLLInitialize", [] { throw std::length_error("vector"); });
    const int32_t value = MEntryPoint("MPlugin::GetValue", []() -> int32_t { throw 3; }, -1);
    const std::string written = ::testing::internal::GetCapturedStderr();
    SetDebugReportHook(previous);
    EXPECT_EQ(value, -1);
#ifdef NDEBUG
    EXPECT_EQ(written, "");
#else
    // The MException appears as "name: dropped: message", while the two foreign exceptions appear
    // as report lines, in call order.
    EXPECT_EQ(written, "MTimer::Tick: dropped: Refused.\n"
                       "SYSTEM EXCEPTION! MLibraryDLLInitialize\n"
                       "SYSTEM EXCEPTION! MPlugin::GetValue\n");
#endif
}

TEST(MExceptionTest, CopiesShareTheTextsAndKeepCodeAndContext)
{
    const MString message(u"Index out of range.");
    MException original(MString("context"), message, MException::kStreamData);
    // The count of 2 is this MString plus the exception's own reference to the same text.
    EXPECT_EQ(message.GetReferenceCount(), 2);
    {
        const MException copy(original);
        // Copying the exception adds a reference to the shared text rather than copying it;
        // leaving the scope drops it back to 2.
        EXPECT_EQ(message.GetReferenceCount(), 3);
        EXPECT_EQ(copy.GetMessage(), "Index out of range.");
        EXPECT_EQ(copy.GetContext(), "context");
        // kStreamData is read back as code 256.
        EXPECT_EQ(copy.GetCode(), 256);
    }
    EXPECT_EQ(message.GetReferenceCount(), 2);
}

TEST(MExceptionTest, IndexChecks)
{
    struct Case {
        int32_t index;
        int32_t count;
        bool throws;
    };
    // An index passes only when 0 <= index < count, so a count of 0 rejects every index.
    const Case cases[] = {{0, 1, false}, {2, 3, false}, {3, 3, true}, {-1, 3, true}, {0, 0, true}};
    for (const Case& c : cases) {
        try {
            MCheckIndex(c.index, c.count);
            EXPECT_FALSE(c.throws) << c.index << " of " << c.count;
        } catch (const MException& exception) {
            EXPECT_TRUE(c.throws) << c.index << " of " << c.count;
            EXPECT_EQ(exception.GetMessage(), "Index out of range.");
            EXPECT_EQ(exception.GetCode(), 0);
            EXPECT_TRUE(exception.GetContext().IsEmpty());
        }
    }
}

TEST(MExceptionTest, ThrownMessagesPassThroughTheInstalledDictionary)
{
    auto* dictionary = new MTranslationDictionary;
    dictionary->Add("Out of memory.", MString(), "Speicher voll.");
    dictionary->Add("NULL cannot be released.", MString(), "NULL nicht freigebbar.");
    MInstallTranslationDictionary(dictionary);
    try {
        // The test expects the lookup to ignore case: "OUT OF MEMORY." still finds the "Out of
        // memory." entry.
        MThrow("OUT OF MEMORY.");
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), "Speicher voll.");
    }
    try {
        // The dictionary holds an entry for this message, yet MFree's null error is expected in
        // English.
        MFree(nullptr);
    } catch (const MException& exception) {
        // Untranslated by rule.
        EXPECT_EQ(exception.GetMessage(), "NULL cannot be released.");
    }
    // Once the dictionary is released, the getter returns null and messages pass through
    // unchanged.
    MReleaseTranslationDictionary();
    EXPECT_EQ(MGetTranslationDictionary(), nullptr);
    try {
        MThrow("Out of memory.", MException::kGeneral);
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), "Out of memory.");
    }
}

// Replaces entries of the memory table for one test and counts the calls.
class MemoryTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sAllocated.clear();
        sFreed.clear();
        // Starts from the defaults and replaces only allocate and free. The wrappers call
        // MAllocate and MFree directly, so they do not loop back through the table.
        MMemoryFunctions functions = MDefaultMemoryFunctions();
        functions.allocate = [](uint64_t size) {
            sAllocated.push_back(size);
            return MAllocate(size);
        };
        functions.free = [](void* pointer) {
            sFreed.push_back(pointer);
            MFree(pointer);
        };
        MSetMemoryFunctions(functions);
    }
    void TearDown() override { MSetMemoryFunctions(MDefaultMemoryFunctions()); }

    static std::vector<uint64_t> sAllocated;
    static std::vector<void*> sFreed;
};
std::vector<uint64_t> MemoryTableTest::sAllocated;
std::vector<void*> MemoryTableTest::sFreed;

TEST_F(MemoryTableTest, ReallocateReachesAllocationAndReleaseThroughTheTable)
{
    // A null block with size 0 needs no work, so neither table entry is called.
    EXPECT_EQ(MReallocate(nullptr, 0), nullptr);
    EXPECT_TRUE(sAllocated.empty());
    EXPECT_TRUE(sFreed.empty());

    // Reallocating from null allocates through the table's allocate entry, with the requested size
    // of 24.
    void* block = MReallocate(nullptr, 24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(sAllocated, std::vector<uint64_t>{24});
    static_cast<char*>(block)[23] = 'x';

    // Growing from 24 to 4096 bytes keeps the old content and does not call the table's allocate
    // again.
    block = MReallocate(block, 4096);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<char*>(block)[23], 'x');
    EXPECT_EQ(sAllocated.size(), 1u);

    // Size 0 releases the block through the table's free entry and returns null.
    EXPECT_EQ(MReallocate(block, 0), nullptr);
    EXPECT_EQ(sFreed, std::vector<void*>{block});
}

TEST_F(MemoryTableTest, FailuresThrowAndLeaveTheBlock)
{
    void* block = MReallocate(nullptr, 16);
    static_cast<char*>(block)[0] = 'k';
    try {
        // Half of UINT64_MAX cannot be allocated, so the call throws "Out of memory." with code 0
        // and the old block keeps its content.
        MReallocate(block, UINT64_MAX / 2);
        ADD_FAILURE() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), "Out of memory.");
        EXPECT_EQ(exception.GetCode(), 0);
    }
    EXPECT_EQ(static_cast<char*>(block)[0], 'k');
    try {
        MAllocate(UINT64_MAX / 2);
        ADD_FAILURE() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), "Out of memory.");
    }
    try {
        MFree(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const MException& exception) {
        EXPECT_EQ(exception.GetMessage(), "NULL cannot be released.");
        EXPECT_EQ(exception.GetCode(), 0);
    }
    // Releases the block that survived the failed reallocation.
    MReallocate(block, 0);
}

TEST(MemoryTable, StartsWithTheLibraryFunctionsAndEmptyHooks)
{
    // Without MemoryTableTest's SetUp, the table holds the defaults: the library's own three
    // functions and two hooks that can be called without arguments.
    const MMemoryFunctions& table = MGetMemoryFunctions();
    EXPECT_EQ(table.allocate, &MAllocate);
    EXPECT_EQ(table.free, &MFree);
    EXPECT_EQ(table.reallocate, &MReallocate);
    ASSERT_NE(table.firstHook, nullptr);
    ASSERT_NE(table.secondHook, nullptr);
    table.firstHook();
    table.secondHook();
}

} // namespace
