// A configuration file that does not open (no permission, a folder in its
// place), or a damaged one that cannot be kept aside, reads as its defaults
// and stays where it is; the user is told once, with the reason, however
// often it is read, and again only once it has read in between.
#include "io/MConfigurationFile.h"
#include "io/MXMLItem.h"
#include "tests/io/FileTestSupport.h"

#include <string>

#include <sys/wait.h>

namespace {

using ConfigurationFileTest = TemporaryFolderTest;

const char* ReadName(MConfigurationRead read)
{
    switch (read) {
    case MConfigurationRead::kMissing:
        return "missing";
    case MConfigurationRead::kLoaded:
        return "loaded";
    case MConfigurationRead::kKeptAside:
        return "kept aside";
    case MConfigurationRead::kUnreadable:
        return "left";
    }
    return "?";
}

// One read: how it ended, what it left to tell and whether the item is empty.
std::string ReadAndTell(const MString& path)
{
    MXMLItem item;
    item.name = "Stale";
    const MConfigurationRead read = ReadConfigurationFile(path, item);
    const bool empty = item.name.IsEmpty() && item.GetAttributeCount() == 0;
    return std::string(ReadName(read)) + (empty ? "" : " (not empty)") + ": " +
           Text(DescribeKeptConfigurationFiles(TakeKeptConfigurationFiles()));
}

// Root opens any file whatever its mode: the reads of the case without
// permission run in a child that has left root for "nobody".
TEST_F(ConfigurationFileTest, AFileThatDoesNotOpenIsLeftAndToldOnce)
{
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        bool asNobody;
        const char* reason;
    };
    const Case cases[] = {
        {"no permission to read it",
         [](const std::string& path) {
             std::ofstream(path) << "<Configuration Surround=\"1\"/>";
             ::chmod(path.c_str(), 0);
         },
         true, "Permission denied"},
        {"a folder in its place", [](const std::string& path) { ::mkdir(path.c_str(), 0755); }, false,
         "It is a folder, not a file."},
    };
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0) << "nobody may look into the folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path(std::string("Configuration-") + std::to_string(&c - cases) + ".xml");
        c.make(path);
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        int output[2];
        ASSERT_EQ(::pipe(output), 0);
        const pid_t reader = fork();
        ASSERT_GE(reader, 0);
        if (reader == 0) {
            ::close(output[0]);
            if (c.asNobody && ::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                _exit(2);
            std::string reads;
            for (int read = 0; read < 3; ++read)
                reads += ReadAndTell(FromUTF8(path)) + "\n";
            const bool written = ::write(output[1], reads.data(), reads.size()) == ssize_t(reads.size());
            _exit(written ? 0 : 3);
        }
        ::close(output[1]);
        std::string reads;
        char block[4096];
        for (ssize_t got; (got = ::read(output[0], block, sizeof block)) > 0;)
            reads.append(block, size_t(got));
        ::close(output[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(reader, &status, 0), reader);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(reads, "left: The configuration file \"" + path +
                             "\" could not be read; it is left as it is, and its settings are at their defaults.\n" +
                             c.reason + "\nleft: \nleft: \n");
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

// A damaged file that cannot be kept aside (every name for the kept file is
// taken) is left where it is, unwritten, and told once with both reasons.
TEST_F(ConfigurationFileTest, ADamagedFileThatCannotBeKeptAsideIsLeftAndToldOnce)
{
    const std::string path = Path("Configuration.xml");
    const std::string damaged = "<Configuration Surround=\"1\" = />";
    WriteFile("Configuration.xml", damaged);
    for (int n = 1; n < 1000; ++n)
        WriteFile("Configuration.xml.damaged-" + std::to_string(n), "");
    TakeKeptConfigurationFiles();
    EXPECT_EQ(ReadAndTell(FromUTF8(path)),
              "left: The configuration file \"" + path +
                  "\" could not be read; it is left as it is, and its settings are at their defaults.\n"
                  "Invalid file contents. Special character found where attribute expected.\n"
                  "Could not keep \"" + path + "\" aside: every name for it is taken.");
    EXPECT_EQ(ReadAndTell(FromUTF8(path)), "left: ");
    EXPECT_EQ(ReadFile("Configuration.xml"), damaged);
}

// Told again should it fail again after a read that worked: a new cause.
TEST_F(ConfigurationFileTest, AFileThatDoesNotOpenAgainAfterItHasReadIsToldAgain)
{
    const std::string path = Path("Configuration.xml");
    const std::string left = "left: The configuration file \"" + path +
                             "\" could not be read; it is left as it is, and its settings are at their defaults.\n"
                             "It is a folder, not a file.";
    TakeKeptConfigurationFiles();
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(ReadAndTell(FromUTF8(path)), left);
    EXPECT_EQ(ReadAndTell(FromUTF8(path)), "left: ");
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    WriteFile("Configuration.xml", "<Configuration/>");
    EXPECT_EQ(ReadAndTell(FromUTF8(path)), "loaded (not empty): ");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(ReadAndTell(FromUTF8(path)), left);
}

}  // namespace
