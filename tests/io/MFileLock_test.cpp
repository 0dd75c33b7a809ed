// The lock beside a file, when it cannot be had: how long it waited, and
// for whom (another process, or another change of this one), with the lock
// file named as its path is written. A lock made without a timeout waits
// the process's default.
#include "io/MFileLock.h"
#include "tests/io/FileTestSupport.h"
#include "tests/support/FileLockHolder.h"

#include <functional>
#include <memory>
#include <string>

namespace {

using FileLockTest = TemporaryFolderTest;

// The refusal of the lock, or "locked".
std::string LockRefusal(const std::function<std::unique_ptr<MFileLock>()>& take)
{
    try {
        take();
        return "locked";
    } catch (const MException& refusal) {
        return Text(refusal.GetMessage());
    }
}

TEST_F(FileLockTest, ALockHeldPastTheWaitSaysHowLongAndForWhom)
{
    struct Case {
        const char* what;
        bool heldHere;  // else another process holds it
        int32_t timeout; // -1: the default, set to 120 ms
        const char* told; // "@" stands for the lock file's path
    };
    const Case cases[] = {
        {"one try, another process", false, 0,
         "Could not acquire lock.\nTimed out after 0 s waiting for another process that holds \"@\"."},
        {"30 ms, another process", false, 30,
         "Could not acquire lock.\nTimed out after 0.03 s waiting for another process that holds \"@\"."},
        {"the default, another process", false, -1,
         "Could not acquire lock.\nTimed out after 0.12 s waiting for another process that holds \"@\"."},
        {"250 ms, this process", true, 250,
         "Could not acquire lock.\nTimed out after 0.25 s waiting for another change in this process that holds "
         "\"@\"."},
    };
    const std::string path = Path("Presets «É».xml");
    std::string told;
    MFileLock::SetDefaultTimeout(120);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MFileLock> here;
        std::unique_ptr<FileLockHolder> elsewhere;
        if (c.heldHere) {
            here = std::make_unique<MFileLock>(FromUTF8(path), 0);
        } else {
            elsewhere = std::make_unique<FileLockHolder>(path);
            ASSERT_TRUE(elsewhere->IsHeld());
        }
        told = c.told;
        told.replace(told.find('@'), 1, path + ".lock");
        EXPECT_EQ(LockRefusal([&] {
                      return c.timeout < 0 ? std::make_unique<MFileLock>(FromUTF8(path))
                                           : std::make_unique<MFileLock>(FromUTF8(path), c.timeout);
                  }),
                  told);
    }
    MFileLock::SetDefaultTimeout(MFileLock::kDefaultTimeout);
    // Free again: taken at once.
    EXPECT_EQ(LockRefusal([&] { return std::make_unique<MFileLock>(FromUTF8(path), 0); }), "locked");
}

}  // namespace
