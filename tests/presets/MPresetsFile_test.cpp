// The presets file: the stamp, reading that never empties or overwrites a
// file it could not read, safe writing, compression and the lock between
// managers and processes.
#include "PresetTestSupport.h"

#include "core/MException.h"
#include "core/MDateTime.h"
#include "core/MEvent.h"
#include "io/MFile.h"
#include "io/MZLibStream.h"
#include "presets/MPresetImport.h"
#include "presets/MPresetsFile.h"
#include "tests/io/XMLTestSupport.h"

#include <chrono>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <thread>
#include <vector>

#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace presettest;

namespace {

class PresetsFileTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::string PresetsPath(const char* name = "Test") const { return folder.Path(std::string(name) + "presets.xml"); }
};

// Runs a shell command; its exit status.
int RunShell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a view is told of the files that could not be read: where each was
// kept (empty: left as it is) and why.
struct ToldFilesView : MPresetViewPort {
    std::vector<std::string> movedTo, reasons;
    void ReportDamagedFiles(const MArray<MDamagedPresetsFile>& files) override
    {
        for (const MDamagedPresetsFile& file : files) {
            movedTo.push_back(Text(file.movedTo));
            reasons.push_back(Text(file.message));
        }
    }
};

// Adds one preset per name whose value is the name.
void AddPresetsValuedByName(OwnedManager& owned, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        owned.owner.value = name;
        ASSERT_TRUE(owned.manager.AddPreset(name));
    }
}

TEST_F(PresetsFileTest, AddedPresetsMakeAFileThatXmllintAndZlibRead)
{
    OwnedManager a(folder.root);
    a.owner.value = "first <&> value";
    ASSERT_TRUE(a.manager.AddPreset("One"));
    a.owner.value = "second";
    ASSERT_TRUE(a.manager.AddPreset(FromUTF8("Two\x01 \xEF\xBF\xBF")));

    EXPECT_EQ(RunShell("xmllint --noout " + PresetsPath() + " 2>/dev/null"), 0);
    // The compressed text is the hexadecimal of a zlib stream of the whole
    // preset element, as Python's zlib reads it.
    const std::string script = folder.Path("inflate.py");
    WriteFile(script,
        "import sys, zlib, xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "for p in root.iter('preset'):\n"
        "    assert p.get('compressed') == '1'\n"
        "    inner = ET.fromstring(zlib.decompress(bytes.fromhex(p.text)))\n"
        "    print(p.get('name') + '|' + inner.tag + '|' + inner.get('value') + '|' + inner.find('Settings').get('copy'))\n");
    const std::string out = folder.Path("out.txt");
    ASSERT_EQ(RunShell(KESTRUNE_PYTHON3 " " + script + " " + PresetsPath() + " > " + out), 0);
    // Characters XML 1.0 cannot carry never reach the file.
    EXPECT_EQ(ReadFile(out), "One|preset|first <&> value|first <&> value\nTwo |preset|second|second\n");
}

TEST_F(PresetsFileTest, CompressionKeepsTheActingAttributesOutside)
{
    WriteFile(PresetsPath(),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets><Directory Name=\"F\" SharedAttribute0=\"folder\">"
        "<preset name=\"P\" info=\"i\" Favourite=\"1\" ExchangeIndex=\"3\" SharedAttribute1=\"own\" Probability=\"7\" value=\"v\"/>"
        "</Directory></Testpresets>\n");
    OwnedManager a(folder.root);
    a.manager.LoadPresets(false, nullptr);
    MXMLItem* preset = a.manager.GetPresets().GetSubItem(0)->GetSubItem(0);
    EXPECT_EQ(Text(preset->GetAttribute("compressed", "")), "1");
    for (const char* name : {"Favourite", "ExchangeIndex", "SharedAttribute1", "Probability", "name", "info"})
        EXPECT_TRUE(preset->FindAttribute(name)) << name;
    EXPECT_FALSE(preset->FindAttribute("value"));
    MXMLItem inner;
    a.manager.DecodePresetSettings(*preset, inner);
    EXPECT_EQ(Text(inner.GetAttribute("value", "")), "v");
    EXPECT_FALSE(inner.FindAttribute("Favourite"));
    // The file was rewritten once, compressed.
    EXPECT_NE(ReadFile(PresetsPath()).find("compressed=\"1\""), std::string::npos);
}

// A nameless preset with content (imports take them: colour and envelope
// presets carry no name) and one too long to be stored compressed stay as
// they are; the presets after them are compressed all the same, and an
// empty nameless one goes.
TEST_F(PresetsFileTest, PresetsThatCannotBeCompressedStayAsTheyAreAndTheOthersAreCompressed)
{
    MXMLItem root;
    root.AddSubItem("preset");  // empty: removed
    root.AddSubItem("preset")->SetAttribute("value", "1");
    MXMLItem* large = root.AddSubItem("preset");
    large->SetAttribute("name", "Large");
    large->SetAttribute("Favourite", "1");
    const std::string longValue(size_t(MZLibStream::kMaximumInflatedXML), 'v');
    large->SetAttribute("value", MString::From8Bit(longValue.data(), int32_t(longValue.size())));
    root.AddSubItem("preset")->SetAttribute("name", "B");
    EXPECT_EQ(CompressPresets(root), 1);
    ASSERT_EQ(root.GetSubItemCount(), 3);
    EXPECT_EQ(AttributeNames(*root.GetSubItem(0)), std::vector<std::string>({"value"}));
    EXPECT_EQ(AttributeNames(*root.GetSubItem(1)), std::vector<std::string>({"Favourite", "name", "value"}));
    EXPECT_EQ(root.GetSubItem(1)->GetAttribute("value", "").GetLength(), int32_t(MZLibStream::kMaximumInflatedXML));
    EXPECT_EQ(Text(root.GetSubItem(2)->GetAttribute("compressed", "")), "1");
}

// Through the manager: a library holding a nameless preset stores the next
// named preset compressed, and both forms read back.
TEST_F(PresetsFileTest, ALibraryHoldingANamelessPresetStoresTheNextNamedPresetCompressed)
{
    WriteFile(PresetsPath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets>"
                             "<preset value=\"nameless\"/><preset name=\"Old\" value=\"old\"/></Testpresets>\n");
    {
        OwnedManager a(folder.root);
        a.owner.value = "new";
        ASSERT_TRUE(a.manager.AddPreset("New"));
    }
    const std::string file = ReadFile(PresetsPath());
    EXPECT_NE(file.find("<preset value=\"nameless\"/>"), std::string::npos) << file;
    OwnedManager b(folder.root);
    b.manager.LoadPresets(false, nullptr);
    const MXMLItem& presets = b.manager.GetPresets();
    ASSERT_EQ(presets.GetSubItemCount(), 3);
    const char* const values[] = {"nameless", "old", "new"};
    for (int32_t i = 0; i < 3; ++i) {
        const MXMLItem& preset = *presets.GetSubItem(i);
        EXPECT_EQ(preset.FindAttribute("compressed") != nullptr, i > 0) << i;
        MXMLItem settings;
        b.manager.DecodePresetSettings(preset, settings);
        EXPECT_EQ(Text(settings.GetAttribute("value", "")), values[i]);
    }
}

TEST_F(PresetsFileTest, TwoManagersOnOneFileSeeEachOthersChanges)
{
    OwnedManager a(folder.root);
    OwnedManager b(folder.root);
    a.owner.value = "a";
    b.owner.value = "b";
    ASSERT_TRUE(a.manager.AddPreset("From A"));
    ASSERT_TRUE(b.manager.AddPreset("From B"));
    // Same size, same second: the nanosecond time and the inode still tell.
    ASSERT_TRUE(a.manager.AddPreset("From C"));
    b.manager.LoadPresets(false, nullptr);
    MPresetList list;
    CollectPresetList(b.manager.GetPresets(), list, false);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Text(list[2]->GetAttribute("name", "")), "From C");
}

TEST_F(PresetsFileTest, AReloadLetsTheViewDropItsRowsBeforeTheOldTreeGoes)
{
    // A window's rows point into the document. When another manager
    // rewrites the file, the reload tells the view while the rows it holds
    // still point at live elements (ASan sees any read of a freed one), and
    // the manager already holds the new tree.
    struct RowsView : MPresetViewPort {
        MPresetManagerBase* manager = nullptr;
        MXMLItem* row = nullptr;
        std::vector<std::string> seen; // the held row's name, then the new first name
        void DocumentReplaced() override
        {
            if (row)
                seen.push_back(Text(row->GetAttribute("name", "")));
            row = manager->GetPresets().GetSubItemCount() > 0 ? manager->GetPresets().GetSubItem(0) : nullptr;
            seen.push_back(row ? Text(row->GetAttribute("name", "")) : "");
        }
    } view;
    OwnedManager a(folder.root);
    OwnedManager b(folder.root);
    ASSERT_TRUE(a.manager.AddPreset("First"));
    view.manager = &b.manager;
    b.manager.SetViewPort(&view);
    b.manager.LoadPresets(false, nullptr);
    ASSERT_EQ(view.seen, (std::vector<std::string>{"First"}));
    a.manager.GetPresets().GetSubItem(0)->SetAttribute("name", "Renamed");
    a.manager.SavePresets();
    b.manager.LoadPresets(false, nullptr);
    EXPECT_EQ(view.seen, (std::vector<std::string>{"First", "First", "Renamed"}));
    // Unchanged file: no reload, nothing to tell.
    b.manager.LoadPresets(false, nullptr);
    EXPECT_EQ(view.seen.size(), 3u);
    // A new name drops the document the same way.
    b.manager.Initialize(b.manager.GetOwner(), "Other", nullptr);
    EXPECT_EQ(view.seen, (std::vector<std::string>{"First", "First", "Renamed", "Renamed", ""}));
    b.manager.SetViewPort(nullptr);
}

TEST_F(PresetsFileTest, ARewriteOfTheSameSizeWithinTheSecondIsSeen)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets><preset name=\"";
    WriteFile(PresetsPath(), head + "AAAA\" compressed=\"1\"/></Testpresets>\n");
    OwnedManager a(folder.root);
    a.manager.LoadPresets(false, nullptr);
    struct stat before {};
    ::stat(PresetsPath().c_str(), &before);
    // Rewritten in place (same inode, same size); the time is set back to the
    // same second with another nanosecond part.
    WriteFile(PresetsPath(), head + "BBBB\" compressed=\"1\"/></Testpresets>\n");
    timespec times[2] = {before.st_atim, before.st_mtim};
    times[1].tv_nsec = (before.st_mtim.tv_nsec + 1) % 1000000000;
    ASSERT_EQ(utimensat(AT_FDCWD, PresetsPath().c_str(), times, 0), 0);
    a.manager.LoadPresets(false, nullptr);
    EXPECT_EQ(Text(a.manager.GetPresets().GetSubItem(0)->GetAttribute("name", "")), "BBBB");
}

TEST_F(PresetsFileTest, AFileThatDoesNotParseIsMovedAsideAndReported)
{
    struct View : MPresetViewPort {
        std::string movedTo;
        int reports = 0;
        void ReportDamagedFiles(const MArray<MDamagedPresetsFile>& files) override
        {
            ++reports;
            movedTo = files.GetCount() == 1 ? Text(files[0].movedTo) : std::string();
        }
    } view;
    OwnedManager a(folder.root);
    a.manager.SetViewPort(&view);
    ASSERT_TRUE(a.manager.AddPreset("Kept"));
    const std::string damaged = "<?xml version=\"1.0\"?>\n<Testpresets><preset name=\"x\"";
    WriteSettledFile(PresetsPath(), damaged);
    a.manager.LoadPresets(false, nullptr);
    // Told after the operation that found it, not while the file is locked.
    EXPECT_EQ(view.reports, 0);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(view.reports, 1);
    EXPECT_EQ(view.movedTo, PresetsPath() + ".damaged-1");
    EXPECT_EQ(ReadFile(view.movedTo), damaged);
    // The document in memory is not emptied; the next save writes it anew
    // and the damaged file stays untouched.
    EXPECT_EQ(a.manager.GetPresets().GetSubItemCount(), 1);
    ASSERT_TRUE(a.manager.AddPreset("Next"));
    EXPECT_EQ(ReadFile(view.movedTo), damaged);
    EXPECT_EQ(RunShell("xmllint --noout " + PresetsPath()), 0);
}

// A file longer than a document may be (no writer of ours makes one) is no
// damage: it is left where it is, unread and never replaced, and a change
// says which file and why it is not saved.
TEST_F(PresetsFileTest, AFileLongerThanADocumentMayBeIsLeftAsItIs)
{
    const std::string start = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets>";
    WriteFile(PresetsPath(), start);
    // The rest is a hole of zeros: nothing of it is read.
    ASSERT_EQ(::truncate(PresetsPath().c_str(), off_t(MXMLItem::kMaximumDocumentBytes) + 1), 0);
    std::unique_ptr<MXMLItem> document;
    MString movedTo;
    MString message;
    EXPECT_EQ(ReadPresetsFile(FromUTF8(PresetsPath()), document, movedTo, message), MPresetsFileRead::kUnreadable);
    const std::string reason = "The document is larger than 64 MB; it is refused.";
    EXPECT_EQ(Text(message), reason);
    OwnedManager a(folder.root);
    EXPECT_EQ(Text(Thrown([&] { a.manager.AddPreset("Lost"); }).GetMessage()),
              "The presets file \"" + PresetsPath() + "\" could not be read; it is left as it is.\n" + reason);
    struct stat status {};
    ASSERT_EQ(::stat(PresetsPath().c_str(), &status), 0);
    EXPECT_EQ(int64_t(status.st_size), MXMLItem::kMaximumDocumentBytes + 1);
    EXPECT_FALSE(MFile::Exists(FromUTF8(PresetsPath() + ".damaged-1")));
}

// Another process saves the library while it is read: each save renames a
// new small library into place, then grows it in place, by an element and
// then past the bound (as an older release's save did). No look takes the
// file read across a change for damage: it is read again, or said to be
// too large, changing or being written, and never moved aside; the library the saves leave is untouched by the looks.
TEST_F(PresetsFileTest, ALibraryThatChangesWhileItIsReadIsNeverMovedAside)
{
    ToldFilesView view;
    const std::string path = PresetsPath();
    const std::string fresh = folder.Path("saving.xml");
    const std::string library = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets><Directory Name=\"D\"/>"
                                "</Testpresets>\n";
    const std::string more = "<Directory Name=\"More\"/>";
    // One save, 0 when it worked; only calls a forked child may make.
    auto save = [&]() -> int {
        const int file = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0)
            return 2;
        const bool written = ::write(file, library.data(), library.size()) == ssize_t(library.size());
        ::close(file);
        if (!written || ::rename(fresh.c_str(), path.c_str()) != 0)
            return 3;
        // A reader that moved the file away meanwhile leaves nothing to grow.
        const int grown = ::open(path.c_str(), O_WRONLY | O_APPEND);
        if (grown < 0)
            return errno == ENOENT ? 0 : 4;
        const bool appended = ::write(grown, more.data(), more.size()) == ssize_t(more.size());
        ::close(grown);
        if (!appended)
            return 5;
        if (::truncate(path.c_str(), off_t(MXMLItem::kMaximumDocumentBytes) + 1) != 0 && errno != ENOENT)
            return 6;
        return 0;
    };
    ASSERT_EQ(save(), 0);
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        for (;;)
            if (const int failure = save())
                _exit(failure);
    }
    OwnedManager a(folder.root);
    a.manager.SetViewPort(&view);
    // The looks begin once the saver saves, and go on for a tenth of a
    // second.
    struct stat first {};
    ASSERT_EQ(::stat(path.c_str(), &first), 0);
    for (int wait = 0; wait < 2000; ++wait) {
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && now.st_ino != first.st_ino)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < end)
        a.manager.LoadPresets(false, nullptr);
    ::kill(saver, SIGKILL);
    int status = 0;
    ::waitpid(saver, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver failed: " << WEXITSTATUS(status);

    // The last save stands: a look reads it and leaves it as it is.
    ASSERT_EQ(save(), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    a.manager.LoadPresets(false, nullptr);
    MGetGlobalEventProcessor()->ProcessEvents();
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    for (int n = 1; n < 4; ++n)
        EXPECT_FALSE(MFile::Exists(FromUTF8(path + ".damaged-" + std::to_string(n)))) << n;
    ASSERT_FALSE(view.reasons.empty()) << "the file past the bound is told";
    EXPECT_EQ(view.reasons.back(), "The document is larger than 64 MB; it is refused.");
    for (size_t i = 0; i < view.reasons.size(); ++i) {
        EXPECT_EQ(view.movedTo[i], "") << view.reasons[i];
        // A look between two of a save's steps finds a library that does
        // not parse and was written a moment ago: read again later.
        EXPECT_TRUE(view.reasons[i] == "The document is larger than 64 MB; it is refused." ||
                    view.reasons[i] == "The file changed while it was read." ||
                    view.reasons[i] == "The file may still be being written; it is read again later.")
            << view.reasons[i];
    }
}

// Another program rewrites the library in place (an older release, a copy
// tool) and pauses part way: every look meanwhile leaves the file where it
// is and the presets as they were last read, says once why it is not read,
// and a change made meanwhile is refused and writes nothing; once the writer
// has finished, the library reads whole with the writer's presets. A writer
// holding the library's lock is waited for however long ago it last wrote.
// A library cut short that nobody has written for a minute is damaged, and
// kept aside as ever.
TEST_F(PresetsFileTest, ALibraryRewrittenInPlaceIsNeverMovedAsideWhileItsWriterPauses)
{
    struct Case {
        const char* what;
        size_t firstBytes;   // written before the pause (npos: half)
        bool locks;          // the writer holds the library's lock throughout
        bool timeSetBack;    // the half-written file's time a minute back: a long pause
        bool finishes;       // the writer writes the rest after the pause
        bool changes;        // an add is tried during the pause (the lock's holder
                             // would make it wait its ten seconds)
    };
    const size_t half = std::string::npos;
    const Case cases[] = {
        {"a pause right after a write", half, false, false, true, true},
        {"a pause after emptying, before the first write", 0, false, false, true, true},
        {"a long pause under the library's lock", half, true, true, true, false},
        {"a writer gone a minute ago, its library cut short", half, false, true, false, false},
    };
    const std::string written = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Testpresets>"
                                "<preset name=\"New1\" value=\"1\"/><preset name=\"New2\" value=\"2\"/>"
                                "<preset name=\"New3\" value=\"3\"/></Testpresets>\n";
    const std::string halfWritten = "The file may still be being written; it is read again later.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder here;
        const std::string path = here.Path("Testpresets.xml");
        const std::string kept = path + ".damaged-1";
        const std::string first = written.substr(0, c.firstBytes == half ? written.size() / 2 : c.firstBytes);
        ToldFilesView view;
        OwnedManager a(here.root);
        a.manager.SetViewPort(&view);
        AddPresetsValuedByName(a, {"Old1", "Old2"});
        const auto names = [&] {
            MPresetList list;
            CollectPresetList(a.manager.GetPresets(), list, false);
            std::vector<std::string> found;
            for (int32_t i = 0; i < list.GetCount(); ++i)
                found.push_back(Text(list[i]->GetAttribute("name", "")));
            return found;
        };

        // The writer: a process of its own, told when to go on by a pipe.
        int paused[2], goOn[2];
        ASSERT_EQ(::pipe(paused), 0);
        ASSERT_EQ(::pipe(goOn), 0);
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(paused[0]);
            ::close(goOn[1]);
            const std::string lockPath = path + ".lock";
            const int lock = c.locks ? ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644) : -1;
            if (c.locks && (lock < 0 || ::flock(lock, LOCK_EX) != 0))
                _exit(2);
            const int file = ::open(path.c_str(), O_WRONLY | O_TRUNC);
            if (file < 0 || ::write(file, first.data(), first.size()) != ssize_t(first.size()))
                _exit(3);
            if (c.timeSetBack) {
                timespec times[2] = {{0, UTIME_OMIT}, {}};
                clock_gettime(CLOCK_REALTIME, &times[1]);
                times[1].tv_sec -= 60;
                if (::futimens(file, times) != 0)
                    _exit(4);
            }
            char signal = 'p';
            if (::write(paused[1], &signal, 1) != 1 || ::read(goOn[0], &signal, 1) != 1)
                _exit(5);
            if (c.finishes) {
                const std::string rest = written.substr(first.size());
                if (::write(file, rest.data(), rest.size()) != ssize_t(rest.size()))
                    _exit(6);
            }
            _exit(0);
        }
        ::close(paused[1]);
        ::close(goOn[0]);
        char signal = 0;
        ASSERT_EQ(::read(paused[0], &signal, 1), 1) << "the writer paused";
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        // Looks, and a change, during the pause.
        for (int look = 0; look < 3; ++look) {
            a.manager.LoadPresets(false, nullptr);
            MGetGlobalEventProcessor()->ProcessEvents();
        }
        if (c.changes) {
            a.owner.value = "During";
            EXPECT_EQ(Text(Thrown([&] { a.manager.AddPreset("During"); }).GetMessage()),
                      "The presets file \"" + path + "\" could not be read; it is left as it is.\n" + halfWritten)
                << "nothing is written over a library being written";
            MGetGlobalEventProcessor()->ProcessEvents();
        }
        if (c.finishes) {
            struct stat now {};
            ASSERT_EQ(::stat(path.c_str(), &now), 0) << "the library is where it was";
            EXPECT_EQ(now.st_ino, before.st_ino);
            EXPECT_FALSE(MFile::Exists(FromUTF8(kept)));
            EXPECT_EQ(ReadFile(path), first);
            EXPECT_EQ(names(), (std::vector<std::string>{"Old1", "Old2"})) << "the presets as last read";
            EXPECT_EQ(view.reasons, std::vector<std::string>{halfWritten}) << "told once for the pause";
            EXPECT_EQ(view.movedTo, std::vector<std::string>{""});
        } else {
            EXPECT_EQ(ReadFile(kept), first) << "a library nobody writes is damaged";
            EXPECT_EQ(view.movedTo, std::vector<std::string>{kept});
        }

        ASSERT_EQ(::write(goOn[1], &signal, 1), 1);
        ::close(goOn[1]);
        ::close(paused[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        if (!c.finishes)
            continue;
        a.manager.LoadPresets(false, nullptr);
        EXPECT_EQ(names(), (std::vector<std::string>{"New1", "New2", "New3"}));
        a.owner.value = "After";
        ASSERT_TRUE(a.manager.AddPreset("After"));
        EXPECT_EQ(names(), (std::vector<std::string>{"New1", "New2", "New3", "After"}));
        EXPECT_FALSE(MFile::Exists(FromUTF8(kept)));
    }
}

// An import that would make the library longer than its reader takes (a
// nameless preset, which imports take and which stays plain) is refused
// with the writer's message before the file is replaced: the file stays
// byte for byte, and the library read again holds no trace of the import.
TEST_F(PresetsFileTest, AnImportPastTheWritersBoundIsRefusedAndChangesNothing)
{
    OwnedManager a(folder.root);
    ASSERT_TRUE(a.manager.AddPreset("Old"));
    const std::string library = ReadFile(PresetsPath());
    MXMLItem imported;
    imported.name = "Directory";
    MString value;
    value.AppendRepeated(u'v', int32_t(MXMLItem::kMaximumDocumentBytes));
    imported.AddSubItem("preset")->SetAttribute("value", value);
    EXPECT_EQ(Text(Thrown([&] {
                       a.manager.ChangePresets([&] {
                           return ImportPresetTree(a.manager.GetPresets(), imported, MPresetImportMode::kAdd) > 0;
                       });
                   }).GetMessage()),
              "The document would be larger than 64 MB; it is not written.");
    EXPECT_TRUE(ReadFile(PresetsPath()) == library) << "the file changed";
    a.manager.LoadPresets(false, nullptr);
    const MXMLItem& presets = a.manager.GetPresets();
    ASSERT_EQ(presets.GetSubItemCount(), 1);
    EXPECT_EQ(Text(presets.GetSubItem(0)->GetAttribute("name", "")), "Old");
}

TEST_F(PresetsFileTest, AnUnreadableFileIsNeverReplaced)
{
    // A folder where the file should be cannot be read as a file.
    ASSERT_EQ(mkdir(PresetsPath().c_str(), 0755), 0);
    OwnedManager a(folder.root);
    EXPECT_THROW(a.manager.AddPreset("Lost"), MException);
    struct stat status {};
    ASSERT_EQ(::stat(PresetsPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST_F(PresetsFileTest, AFailingWriteLeavesTheOldFileIntact)
{
    OwnedManager a(folder.root);
    ASSERT_TRUE(a.manager.AddPreset("Old"));
    const std::string old = ReadFile(PresetsPath());
    // Settings that do not compress: the new file outgrows the limit below.
    uint32_t state = 12345;
    a.owner.value.clear();
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        a.owner.value += char('a' + (state >> 16) % 26);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit makes the write fail part way.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool threw = false;
        try {
            a.manager.AddPreset("New");
        } catch (const MException&) {
            threw = true;
        }
        _exit(threw ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(PresetsPath()), old);
}

// After a save that failed, the preset it did not write must not reach the
// file with a later save that works.
TEST_F(PresetsFileTest, APresetWhoseSaveFailedIsNotWrittenLater)
{
    for (const bool fileBefore : {true, false}) {
        SCOPED_TRACE(fileBefore ? "with a file" : "without a file");
        std::remove(PresetsPath().c_str());
        OwnedManager a(folder.root);
        if (fileBefore) {
            ASSERT_TRUE(a.manager.AddPreset("Old"));
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            uint32_t state = 777;
            a.owner.value.clear();
            for (int i = 0; i < 20000; ++i) {
                state = state * 1103515245u + 12345u;
                a.owner.value += char('a' + (state >> 16) % 26);
            }
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            const rlim_t before = limit.rlim_cur;
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            int result = 0;
            try {
                a.manager.AddPreset("Lost");
                result = 2; // the write did not fail
            } catch (const MException&) {
            }
            limit.rlim_cur = before;
            setrlimit(RLIMIT_FSIZE, &limit);
            a.owner.value = "small";
            try {
                if (!a.manager.AddPreset("Later"))
                    result = 3;
            } catch (const MException&) {
                result = 4;
            }
            _exit(result);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        const std::string file = ReadFile(PresetsPath());
        EXPECT_EQ(file.find("Lost"), std::string::npos);
        EXPECT_NE(file.find("name=\"Later\""), std::string::npos);
        EXPECT_EQ(file.find("name=\"Old\"") != std::string::npos, fileBefore);
    }
}

TEST_F(PresetsFileTest, AWriterKilledAtAnyMomentLeavesAWholeFile)
{
    // Each kill lands at another point of a reload-change-save; what is on
    // disk afterwards is always one whole document whose presets are the
    // first ones added, without a gap.
    int added = 1;
    {
        OwnedManager first(folder.root);
        ASSERT_TRUE(first.manager.AddPreset("K0"));
    }
    for (int round = 0; round < 4; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                OwnedManager m(folder.root);
                for (int i = added;; ++i)
                    m.manager.AddPreset(MString::Format("K%d", i));
            } catch (...) {
            }
            _exit(1);
        }
        // Killed once the writer replaced the file at least once (a new
        // inode), a little later each round, so the kill falls inside a
        // later save.
        struct stat before {};
        ::stat(PresetsPath().c_str(), &before);
        for (int wait = 0; wait < 4000; ++wait) {
            struct stat now {};
            if (::stat(PresetsPath().c_str(), &now) == 0 && now.st_ino != before.st_ino)
                break;
            usleep(500);
        }
        usleep(useconds_t(round * 1500));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        MXMLItem document;
        ASSERT_NO_THROW(document.LoadFromFile(FromUTF8(PresetsPath()))) << "round " << round;
        const int32_t count = document.GetSubItemCount();
        EXPECT_GE(count, added);
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(Text(document.GetSubItem(i)->GetAttribute("name", MString())), "K" + std::to_string(i));
        added = count;
    }
    // Every writer got to write: the kills fell among real saves.
    EXPECT_GE(added, 5);
}

TEST_F(PresetsFileTest, TwoProcessesAddingAHundredPresetsEachLoseNone)
{
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            int failures = 0;
            OwnedManager m(folder.root);
            for (int i = 0; i < 100; ++i) {
                try {
                    m.manager.AddPreset(MString::Format("P%d-%d", c, i));
                } catch (...) {
                    ++failures;
                }
            }
            _exit(failures);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    OwnedManager reader(folder.root);
    reader.manager.LoadPresets(false, nullptr);
    std::set<std::string> names;
    for (MXMLItem* preset : reader.manager.GetPresets().GetSubItems())
        names.insert(Text(preset->GetAttribute("name", "")));
    EXPECT_EQ(names.size(), 200u);
}

// A click reads the library as it is on disk, though it keeps the path it
// resolved: a file put in its place since the last click is the one read,
// and with no file where the path points the path is resolved again (here
// the owner has moved its files to a folder holding another library).
TEST_F(PresetsFileTest, AClickReadsTheLibraryAsItIsOnDiskNow)
{
    for (const bool ownerMoves : {false, true}) {
        SCOPED_TRACE(ownerMoves ? "the file gone, the owner moved" : "the file replaced");
        TemporaryFolder here;
        TemporaryFolder elsewhere;
        OwnedManager a(here.root);
        AddPresetsValuedByName(a, {"here1", "here2"});
        ASSERT_TRUE(a.manager.LoadNeighbourPreset(nullptr, 1));
        ASSERT_EQ(a.owner.value, "here1");

        OwnedManager b(elsewhere.root);
        AddPresetsValuedByName(b, {"there1", "there2"});
        const std::string file = here.Path("Testpresets.xml");
        if (ownerMoves) {
            ASSERT_EQ(std::remove(file.c_str()), 0);
            a.owner.folder = elsewhere.root;
        } else {
            ASSERT_EQ(std::rename(elsewhere.Path("Testpresets.xml").c_str(), file.c_str()), 0);
        }
        // The document read before would step on to "here2"; "here1" is not
        // in the new library, so Next starts at its first.
        ASSERT_TRUE(a.manager.LoadNeighbourPreset(nullptr, 1));
        EXPECT_EQ(a.owner.value, "there1");
        EXPECT_EQ(Text(a.manager.GetCurrentPreset().name), "there1");
    }
}

// Another manager of the library (another instance) adds a preset between
// two clicks of this one: the second click goes on to it instead of
// wrapping round to the only preset it had read.
TEST_F(PresetsFileTest, AClickAfterAnotherManagerAddedAPresetGoesOnToIt)
{
    OwnedManager adding(folder.root);
    OwnedManager clicking(folder.root);
    AddPresetsValuedByName(adding, {"One"});
    ASSERT_TRUE(clicking.manager.LoadNeighbourPreset(nullptr, 1));
    ASSERT_EQ(clicking.owner.value, "One");
    AddPresetsValuedByName(adding, {"Two"});
    ASSERT_TRUE(clicking.manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(clicking.owner.value, "Two");
    EXPECT_EQ(Text(clicking.manager.GetCurrentPreset().name), "Two");
}

TEST_F(PresetsFileTest, ANewNameDropsDocumentAndCurrentPreset)
{
    OwnedManager a(folder.root);
    ASSERT_TRUE(a.manager.AddPreset("Only in Test"));
    ASSERT_TRUE(a.manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(Text(a.manager.GetCurrentPreset().id), "Only in Test");
    a.manager.Initialize(&a.owner, "Other", nullptr);
    EXPECT_TRUE(a.manager.GetCurrentPreset().id.IsEmpty());
    EXPECT_EQ(a.manager.GetPresets().GetSubItemCount(), 0);
    ASSERT_TRUE(a.manager.AddPreset("In Other"));
    EXPECT_EQ(a.manager.GetPresets().GetSubItemCount(), 1);
    EXPECT_EQ(ReadFile(PresetsPath("Other")).find("Only in Test"), std::string::npos);
}

TEST_F(PresetsFileTest, CompareFileTimeOrdersToTheMicrosecond)
{
    MDateTime a;
    MDateTime b;
    b.time.microseconds = 1;
    EXPECT_EQ(CompareFileTime(a, b), -1);
    EXPECT_EQ(CompareFileTime(b, a), 1);
    EXPECT_EQ(CompareFileTime(a, a), 0);
}

}  // namespace
