// Two instances in one host change one configuration file at once, each an
// attribute of its own, on threads of their own: the file's lock holds
// between threads as between processes, so no change is lost and a read
// beside the changes never keeps a whole file aside.
#include "io/MConfigurationFile.h"
#include "io/MXMLItem.h"
#include "tests/io/FileTestSupport.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using ConfigurationFileConcurrency = TemporaryFolderTest;

TEST_F(ConfigurationFileConcurrency, TwoThreadsChangingOneFileLoseNoChange)
{
    // Each thread names the file with a text of its own, as each instance does.
    const std::string file = Path("Configuration.xml");
    constexpr int kChanges = 200;
    TakeKeptConfigurationFiles();
    std::atomic<int> ready{0};
    std::vector<int> lost(2, 0), failed(2, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            const MString path = FromUTF8(file);
            const MString name = w == 0 ? "First" : "Second";
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            for (int i = 1; i <= kChanges; ++i) {
                try {
                    ChangeConfigurationFile(path, "Configuration", [&](MXMLItem& item) { item.SetAttribute(name, i); });
                    MXMLItem read;
                    ReadConfigurationFile(path, read);
                    if (read.GetAttribute(name, MString()).ToInteger() != i)
                        ++lost[size_t(w)];
                } catch (const MException&) {
                    ++failed[size_t(w)];
                }
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(lost, (std::vector<int>{0, 0}));
    EXPECT_EQ(failed, (std::vector<int>{0, 0}));
    MXMLItem item;
    ASSERT_EQ(ReadConfigurationFile(FromUTF8(file), item), MConfigurationRead::kLoaded);
    EXPECT_EQ(Text(item.GetAttribute("First", MString())), std::to_string(kChanges));
    EXPECT_EQ(Text(item.GetAttribute("Second", MString())), std::to_string(kChanges));
    EXPECT_TRUE(TakeKeptConfigurationFiles().empty());
}

}  // namespace
