// A configuration file that does not open (no permission, a folder in its
// place), or a damaged one that cannot be kept aside, reads as its defaults
// and stays where it is; the user is told once, with the reason, however
// often it is read, and again only once it has read in between.
#include "io/MConfigurationFile.h"
#include "io/MFileLock.h"
#include "io/MXMLItem.h"
#include "tests/io/FileTestSupport.h"
#include "tests/support/FileLockHolder.h"

#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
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

// Who a child process is: the test's own user, "nobody" (root opens any
// file whatever its mode), or the owner in a mount namespace of its own
// where its folder is mounted read-only.
enum class ChildAs { kOwner, kNobody, kReadOnlyFolder };

constexpr int kChildNoNamespace = 77;

// How a child run ended (its exit code, -1 when it did not exit) and what
// it wrote.
struct ChildRun {
    int exit = -1;
    std::string output;
};

// The folder, mounted again read-only over itself, with the flags its own
// mount has (a user namespace may not drop them).
bool MountReadOnly(const std::string& folder)
{
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0)
        return false;
    unsigned long flags = MS_BIND | MS_REMOUNT | MS_RDONLY;
    const std::pair<unsigned long, unsigned long> kept[] = {{ST_NOSUID, MS_NOSUID}, {ST_NODEV, MS_NODEV},
                                                           {ST_NOEXEC, MS_NOEXEC}, {ST_NOATIME, MS_NOATIME},
                                                           {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    for (const auto& [has, keep] : kept)
        if (status.f_flag & has)
            flags |= keep;
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, flags, nullptr) == 0;
}

// A mount namespace of the child's own (in a user namespace of its own
// where the process may not make one alone), private from the start.
bool EnterOwnMountNamespace()
{
    const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
    const auto write = [](const char* path, const std::string& text) {
        std::ofstream file(path);
        file << text;
        file.close();
        return file.good();
    };
    const bool own = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
    if (own ? !write("/proc/self/setgroups", "deny") || !write("/proc/self/uid_map", uidMap) ||
                  !write("/proc/self/gid_map", gidMap)
            : ::unshare(CLONE_NEWNS) != 0)
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs body in a child process as who says (folder: the one a read-only
// child sees read-only); the child exits kChildNoNamespace where the
// system gives it no mount namespace.
ChildRun RunInChild(ChildAs who, const std::function<void(std::string& output)>& body,
                    const std::string& folder = std::string())
{
    ChildRun run;
    int output[2];
    if (::pipe(output) != 0)
        return run;
    const pid_t child = fork();
    if (child == 0) {
        ::close(output[0]);
        if (who == ChildAs::kNobody && ::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(2);
        if (who == ChildAs::kReadOnlyFolder && (!EnterOwnMountNamespace() || !MountReadOnly(folder)))
            _exit(kChildNoNamespace);
        std::string text;
        body(text);
        const bool written = ::write(output[1], text.data(), text.size()) == ssize_t(text.size());
        _exit(written ? 0 : 3);
    }
    ::close(output[1]);
    char block[4096];
    for (ssize_t got; child > 0 && (got = ::read(output[0], block, sizeof block)) > 0;)
        run.output.append(block, size_t(got));
    ::close(output[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exit = WEXITSTATUS(status);
    return run;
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
        const ChildRun reader = RunInChild(c.asNobody ? ChildAs::kNobody : ChildAs::kOwner, [&](std::string& reads) {
            for (int read = 0; read < 3; ++read)
                reads += ReadAndTell(FromUTF8(path)) + "\n";
        });
        ASSERT_EQ(reader.exit, 0);
        const std::string& reads = reader.output;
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

// A change that is refused names the file in the way, as its path is
// written, and the system's reason, and leaves the configuration as it was:
// a folder that takes no new file (for the lock, or for the file itself
// where the lock is there from an earlier change), a read-only file system,
// a lock that cannot be made, the lock held by another process past the
// wait, a configuration that does not open. Each change once said only
// "Could not acquire lock." or that the file "could not be read".
TEST_F(ConfigurationFileTest, ARefusedChangeNamesTheFileAndWhy)
{
    struct Case {
        const char* what;
        // Makes the case's folder (holding the configuration at the path,
        // before it is made read-only) as the case has it.
        void (*make)(const std::string& folder, const std::string& path);
        ChildAs as;
        bool lockHeldElsewhere;
        const char* told; // "@" stands for the configuration's path
    };
    const auto configuration = [](const std::string&, const std::string& path) {
        std::ofstream(path) << "<Configuration Kept=\"1\"/>";
    };
    const auto readOnly = [](const std::string& folder, const std::string& path) {
        std::ofstream(path) << "<Configuration Kept=\"1\"/>";
        ::chmod(folder.c_str(), 0555);
    };
    const char* const notCreated = "File \"@.lock\" could not be created. Make sure there is no write-protected file "
                                   "already existing.\n";
    const std::string deniedLock = std::string(notCreated) + "Permission denied";
    const std::string readOnlyLock = std::string(notCreated) + "Read-only file system";
    const std::string folderLock = std::string(notCreated) + "Is a directory";
    const Case cases[] = {
        {"a read-only folder", readOnly, ChildAs::kNobody, false, deniedLock.c_str()},
        {"a read-only folder, the lock there from an earlier change",
         [](const std::string& folder, const std::string& path) {
             std::ofstream(path) << "<Configuration Kept=\"1\"/>";
             const std::string lock = path + ".lock";
             std::ofstream(lock) << "";
             // Made by the user who changes the file now.
             if (::getuid() == 0)
                 ::chown(lock.c_str(), 65534, 65534);
             ::chmod(folder.c_str(), 0555);
         },
         ChildAs::kNobody, false,
         "File \"@\" could not be created. Make sure there is no write-protected file already existing.\n"
         "Permission denied"},
        {"a read-only file system", configuration, ChildAs::kReadOnlyFolder, false, readOnlyLock.c_str()},
        {"a lock that cannot be made: a folder in its place",
         [](const std::string&, const std::string& path) {
             std::ofstream(path) << "<Configuration Kept=\"1\"/>";
             ::mkdir((path + ".lock").c_str(), 0755);
         },
         ChildAs::kOwner, false, folderLock.c_str()},
        {"the lock held by another process past the wait", configuration, ChildAs::kOwner, true,
         "Could not acquire lock.\nTimed out after 0.25 s waiting for another process that holds \"@.lock\"."},
        {"a configuration that does not open: a folder in its place",
         [](const std::string&, const std::string& path) { ::mkdir(path.c_str(), 0755); }, ChildAs::kOwner, false,
         "The configuration file \"@\" could not be read; it is left as it is.\nIt is a folder, not a file."},
        {"a configuration that does not open: no permission to read it",
         [](const std::string& folder, const std::string& path) {
             std::ofstream(path) << "<Configuration Kept=\"1\"/>";
             ::chmod(path.c_str(), 0);
             // Its lock may be made.
             ::chmod(folder.c_str(), 0777);
         },
         ChildAs::kNobody, false,
         "The configuration file \"@\" could not be read; it is left as it is.\nPermission denied"},
    };
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0) << "nobody may look into the folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Path("case-" + std::to_string(&c - cases));
        const std::string path = folder + "/Configuration Ä.xml";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        c.make(folder, path);
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        std::string told = c.told;
        for (size_t at = told.find('@'); at != std::string::npos; at = told.find('@', at + path.size()))
            told.replace(at, 1, path);
        std::optional<FileLockHolder> holder;
        if (c.lockHeldElsewhere) {
            holder.emplace(path);
            ASSERT_TRUE(holder->IsHeld());
        }
        const ChildRun change = RunInChild(
            c.as,
            [&](std::string& output) {
                MFileLock::SetDefaultTimeout(250);
                try {
                    ChangeConfigurationFile(FromUTF8(path), MString("Configuration"),
                                            [](MXMLItem& item) { item.SetAttribute("Surround", 1); });
                    output = "written";
                } catch (const MException& refusal) {
                    output = Text(refusal.GetMessage());
                }
            },
            folder);
        holder.reset();
        if (change.exit == kChildNoNamespace) {
            std::fprintf(stderr, "no private mount namespace here: \"%s\" is not checked\n", c.what);
            continue;
        }
        ASSERT_EQ(change.exit, 0);
        EXPECT_EQ(change.output, told);
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISREG(after.st_mode)) {
            ::chmod(path.c_str(), 0644);
            std::ifstream file(path);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "<Configuration Kept=\"1\"/>");
        }
        ::chmod(folder.c_str(), 0755);
    }
}

}  // namespace
