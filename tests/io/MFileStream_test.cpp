/*
 * Runs one table of operations against both MFileStream and MStdFileStream through a
 * value-parameterised suite, then checks the behaviour where the two differ. Each StreamKind
 * supplies an opener and says whether seeking past the end is refused. FileStreamTest::Open hands
 * it a path in the temporary tree, and RunStep performs one Step of a Case, expecting either
 * success or a given MException code. Writing with kCreate leaves the old file in place until
 * close or destruction, so tests check that the old contents survive flushes, failed writes and
 * exceptions, and that nothing is left beside the file. FilesOpenForkCount confirms no file stays
 * open.
 */
#include "FileTestSupport.h"

#include "io/MFileStream.h"
#include "io/MStdFileStream.h"
#include "platform/files/Files.h"

#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>

#include <sys/resource.h>

namespace {

// The two file streams share open modes, safe saving and most semantics;
// each case runs on both.
struct StreamKind {
    const char* name;
    std::unique_ptr<MStream> (*open)(const MString& path, int32_t mode);
    bool seekPastEndFails;  // the File Manager refuses a mark beyond the end, fseek allows it
};

// gtest prints a parameter through PrintTo, so failures name the stream kind instead of dumping
// its bytes.
void PrintTo(const StreamKind& kind, std::ostream* out)
{
    *out << kind.name;
}

std::unique_ptr<MStream> OpenFileStream(const MString& path, int32_t mode)
{
    return std::make_unique<MFileStream>(path, mode);
}

std::unique_ptr<MStream> OpenStdFileStream(const MString& path, int32_t mode)
{
    // MStdFileStream is built closed and opened separately; a throwing Open leaves this function
    // before the stream is returned.
    auto stream = std::make_unique<MStdFileStream>();
    stream->Open(path, mode);
    return stream;
}

void CloseStream(MStream& stream)
{
    // Close is reached through the concrete type; the reference dynamic_cast throws std::bad_cast
    // for any other kind.
    if (auto* file = dynamic_cast<MFileStream*>(&stream))
        file->Close();
    else
        dynamic_cast<MStdFileStream&>(stream).Close();
}

const StreamKind kKinds[] = {
    {"MFileStream", OpenFileStream, true},
    {"MStdFileStream", OpenStdFileStream, false},
};

class FileStreamTest : public TemporaryFolderTest, public ::testing::WithParamInterface<StreamKind> {
protected:
    std::unique_ptr<MStream> Open(const std::string& relative, int32_t mode) const
    {
        // Opens the path, relative to the temporary tree, with the kind under test.
        return GetParam().open(At(relative), mode);
    }
};

enum class Op { Write, Read, Seek, Position, Size, EndOfFile, Truncate, Flush };

// One operation: Write writes bytes; Read asks for value bytes and expects
// bytes; Seek moves by value from origin; Position, Size and EndOfFile
// expect value. failure is the MException code the step throws, or -1.
struct Step {
    Op op;
    std::string bytes;
    int64_t value = 0;
    // 0 works as from-start in the table: seeking 2 in abcdef and then writing XY gives abXYef.
    int32_t origin = 0;
    // -1 means the step must not throw.
    int32_t failure = -1;
};

struct Case {
    const char* name;
    const char* initial;  // the file before opening; null: no file
    int32_t mode;
    std::vector<Step> steps;
    std::string final;  // the file after closing
};

// kCreate empties an existing file at open, with size 0. A read past the end returns no bytes
// rather than failing, and a read-only stream throws kStreamData on Write and Truncate. In the
// abcd case, position 4 already counts as the end after the file grew to abcdef, as the case name
// says.
const Case kCases[] = {
    {"read an existing file",
     "0123456789",
     MFileStream::kRead,
     {{Op::Read, "0123", 4},
      {Op::Position, "", 4},
      {Op::Size, "", 10},
      {Op::EndOfFile, "", 0},
      {Op::Read, "456789", 100},
      {Op::Read, "", 10},
      {Op::EndOfFile, "", 1}},
     "0123456789"},
    {"an empty file is at its end at once", "", MFileStream::kRead,
     {{Op::EndOfFile, "", 1}, {Op::Read, "", 5}, {Op::Size, "", 0}}, ""},
    {"create replaces an existing file, which starts empty",
     "old contents",
     MFileStream::kWrite | MFileStream::kCreate,
     {{Op::Size, "", 0}, {Op::EndOfFile, "", 1}, {Op::Write, "new"}, {Op::Position, "", 3}, {Op::Flush, ""}},
     "new"},
    {"create a file that did not exist", nullptr, MFileStream::kWrite | MFileStream::kCreate,
     {{Op::Write, "fresh"}}, "fresh"},
    {"create, then read back from every origin",
     nullptr,
     MFileStream::kRead | MFileStream::kWrite | MFileStream::kCreate,
     {{Op::Write, "hello world"},
      {Op::Seek, "", 0, MStream::kFromStart},
      {Op::Read, "hello", 5},
      {Op::Seek, "", -5, MStream::kFromEnd},
      {Op::Read, "world", 5},
      {Op::Seek, "", -6, MStream::kFromCurrent},
      {Op::Read, " ", 1},
      {Op::Seek, "", 0, MStream::kFromEnd},
      {Op::Read, "", 1}},
     "hello world"},
    {"write in place",
     "abcdef",
     MFileStream::kRead | MFileStream::kWrite,
     {{Op::Seek, "", 2}, {Op::Write, "XY"}, {Op::Position, "", 4}, {Op::Read, "ef", 2}},
     "abXYef"},
    {"truncate at the position keeps the stream writable",
     "0123456789",
     MFileStream::kRead | MFileStream::kWrite,
     {{Op::Seek, "", 4}, {Op::Truncate, ""}, {Op::Size, "", 4}, {Op::Position, "", 4}, {Op::Write, "ab"}},
     "0123ab"},
    {"truncate at the start empties a new file",
     "old",
     MFileStream::kRead | MFileStream::kWrite | MFileStream::kCreate,
     {{Op::Write, "abc"}, {Op::Seek, "", 0}, {Op::Truncate, ""}, {Op::Size, "", 0}},
     ""},
    {"the end of the file is the size it had when opened",
     "abcd",
     MFileStream::kRead | MFileStream::kWrite,
     {{Op::Seek, "", 0, MStream::kFromEnd},
      {Op::Write, "ef"},
      {Op::Size, "", 6},
      {Op::EndOfFile, "", 1},
      {Op::Seek, "", 3},
      {Op::EndOfFile, "", 0},
      {Op::Seek, "", 4},
      {Op::EndOfFile, "", 1}},
     "abcdef"},
    {"a stream opened for reading refuses writing and truncating",
     "keep",
     MFileStream::kRead,
     {{Op::Write, "x", 0, 0, MException::kStreamData}, {Op::Truncate, "", 0, 0, MException::kStreamData},
      {Op::Read, "keep", 9}},
     "keep"},
    {"seeking before the start fails and leaves the position",
     "abc",
     MFileStream::kRead,
     {{Op::Read, "a", 1}, {Op::Seek, "", -1, MStream::kFromStart, MException::kStreamData}, {Op::Position, "", 1}},
     "abc"},
};

void RunStep(MStream& stream, const Step& step, const std::string& where)
{
    SCOPED_TRACE(where);
    // Wrapped in a lambda so the same body runs directly or inside Thrown when a failure code is
    // expected.
    auto body = [&] {
        switch (step.op) {
        case Op::Write:
            stream.Write(step.bytes.data(), int32_t(step.bytes.size()));
            break;
        case Op::Read: {
            // The buffer is sized to the request, but only the count actually returned is
            // compared, so a short read at the end matches fewer expected bytes.
            std::string buffer(size_t(step.value), '\0');
            const int32_t count = stream.Read(buffer.data(), int32_t(step.value));
            EXPECT_EQ(buffer.substr(0, size_t(count)), step.bytes);
            break;
        }
        case Op::Seek:
            stream.Seek(step.value, step.origin);
            break;
        case Op::Position:
            EXPECT_EQ(stream.GetPosition(), step.value);
            break;
        case Op::Size:
            EXPECT_EQ(stream.GetSize(), step.value);
            break;
        case Op::EndOfFile:
            EXPECT_EQ(stream.IsEOF(), step.value != 0);
            break;
        case Op::Truncate:
            stream.Truncate();
            break;
        case Op::Flush:
            stream.Flush();
            break;
        }
    };
    if (step.failure < 0)
        body();
    else
        EXPECT_EQ(Thrown(body).GetCode(), step.failure);
}

TEST_P(FileStreamTest, OperationsFollowTheTable)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = "file.bin";
        // Removes the previous case's file; a null initial leaves it absent, so the open must
        // create it.
        unlink(Path(file).c_str());
        if (c.initial)
            WriteFile(file, c.initial);
        {
            // The inner scope destroys the stream before the file is read back.
            std::unique_ptr<MStream> stream = Open(file, c.mode);
            ASSERT_TRUE(stream->IsValid());
            for (size_t i = 0; i < c.steps.size(); ++i)
                RunStep(*stream, c.steps[i], "step " + std::to_string(i));
            CloseStream(*stream);
            // After Close the stream must report itself invalid.
            EXPECT_FALSE(stream->IsValid());
        }
        EXPECT_EQ(ReadFile(file), c.final);
        EXPECT_EQ(Names("."), std::vector<std::string>{file}) << "a safe save left something behind";
    }
    // Every case must have closed its file by now.
    EXPECT_EQ(FilesOpenForkCount(), 0);
}

TEST_P(FileStreamTest, SeekingPastTheEnd)
{
    WriteFile("f", "abc");
    std::unique_ptr<MStream> stream = Open("f", MFileStream::kRead);
    // MFileStream refuses a position beyond the end and keeps 0; MStdFileStream moves there, and a
    // read then returns 0 bytes.
    if (GetParam().seekPastEndFails) {
        const MException failure = Thrown([&] { stream->Seek(4, MStream::kFromStart); });
        EXPECT_EQ(failure.GetCode(), MException::kStreamData);
        EXPECT_EQ(Text(failure.GetMessage()), "Could not perform file seek.");
        EXPECT_EQ(stream->GetPosition(), 0);
    } else {
        stream->Seek(4, MStream::kFromStart);
        EXPECT_EQ(stream->GetPosition(), 4);
        char byte;
        EXPECT_EQ(stream->Read(&byte, 1), 0);
    }
}

TEST_P(FileStreamTest, OperationsOnAClosedStreamFail)
{
    WriteFile("f", "abc");
    std::unique_ptr<MStream> stream = Open("f", MFileStream::kRead);
    CloseStream(*stream);
    CloseStream(*stream);  // closing twice does nothing
    char buffer[4];
    // Every operation must throw kStreamNotInitialized with the same message; the index in the
    // failure output names which one did not.
    const std::vector<std::function<void()>> operations = {
        [&] { stream->Write("x", 1); },     [&] { stream->Read(buffer, 1); }, [&] { stream->Seek(0, 0); },
        [&] { stream->GetPosition(); },    [&] { stream->Flush(); },         [&] { stream->IsEOF(); },
        [&] { stream->Truncate(); },       [&] { stream->GetSize(); },
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        const MException failure = Thrown(operations[i]);
        EXPECT_EQ(failure.GetCode(), MException::kStreamNotInitialized) << i;
        EXPECT_EQ(Text(failure.GetMessage()), "File stream is not initialized.") << i;
    }
}

TEST_P(FileStreamTest, OpenFailuresNameThePath)
{
    MakeFolder("folder");
    WriteFile("folder/inside", "x");
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
    // Read-mode failures and create failures use different messages; kWrite without kCreate on a
    // missing file takes the open message.
    const std::string opened = "\" could not be open. Make sure it exists.";
    const std::string created = "\" could not be created. Make sure there is no write-protected file already existing.";
    struct OpenCase {
        const char* path;
        int32_t mode;
        const std::string& message;
    };
    const OpenCase cases[] = {
        {"missing.txt", MFileStream::kRead, opened},
        {"folder", MFileStream::kRead, opened},
        {"pipe", MFileStream::kRead, opened},  // must not wait for a writer
        {"no-folder/new.txt", MFileStream::kWrite | MFileStream::kCreate, created},
        {"folder", MFileStream::kWrite | MFileStream::kCreate, created},
        {"missing.txt", MFileStream::kWrite, opened},
    };
    for (const OpenCase& c : cases) {
        const MException failure = Thrown([&] { Open(c.path, c.mode); });
        EXPECT_EQ(failure.GetCode(), MException::kStreamSetup) << c.path;
        EXPECT_EQ(Text(failure.GetMessage()), "File \"" + Path(c.path) + c.message) << c.path;
    }
    EXPECT_EQ(ReadFile("folder/inside"), "x");
    // Failed opens, create ones included, leave no file behind, and folder/inside is untouched.
    EXPECT_EQ(Names("."), (std::vector<std::string>{"folder", "pipe"}));
    EXPECT_EQ(FilesOpenForkCount(), 0);
}

// ---- Safe saving ----------------------------------------------------------------

TEST_P(FileStreamTest, TheOldFileStaysWholeUntilTheNewOneIsClosed)
{
    WriteFile("settings.xml", "old settings");
    std::unique_ptr<MStream> stream = Open("settings.xml", MFileStream::kWrite | MFileStream::kCreate);
    stream->Write("new settings", 12);
    stream->Flush();
    // Even after a flush the path still holds the old contents; the new bytes replace them only on
    // close.
    EXPECT_EQ(ReadFile("settings.xml"), "old settings");
    CloseStream(*stream);
    EXPECT_EQ(ReadFile("settings.xml"), "new settings");
    EXPECT_EQ(Names("."), std::vector<std::string>{"settings.xml"});
}

TEST_P(FileStreamTest, AStreamDestroyedWithoutCloseStillSaves)
{
    WriteFile("a", "old");
    // The unnamed stream dies at the end of the statement, and its destructor performs the
    // replacing close.
    Open("a", MFileStream::kWrite | MFileStream::kCreate)->Write("new", 3);
    EXPECT_EQ(ReadFile("a"), "new");
}

TEST_P(FileStreamTest, AnExceptionWhileWritingKeepsTheOldFile)
{
    WriteFile("a", "old");
    // The exception unwinds through the stream's destructor mid-write; the old file must survive
    // and no leftover file may remain.
    EXPECT_THROW(
        {
            std::unique_ptr<MStream> stream = Open("a", MFileStream::kWrite | MFileStream::kCreate);
            stream->Write("half", 4);
            throw std::runtime_error("the writer failed");
        },
        std::runtime_error);
    EXPECT_EQ(ReadFile("a"), "old");
    EXPECT_EQ(Names("."), std::vector<std::string>{"a"});
}

TEST_P(FileStreamTest, AFailedWriteKeepsTheOldFileAndIsReported)
{
    const std::string old(1000, 'o');
    WriteFile("preset.xml", old);
    const std::string message = "Error writing to file \"" + Path("preset.xml") + "\". Probably disk full.";
    // Failures are gathered from both Write and Close, and every one must carry kStreamData and
    // the same disk-full message.
    std::vector<MException> failures;
    {
        // Caps the file size at 64 KiB while in scope, so the 256 KiB write cannot succeed.
        FileSizeLimit limit(64 * 1024);
        std::unique_ptr<MStream> stream = Open("preset.xml", MFileStream::kWrite | MFileStream::kCreate);
        const std::string block(256 * 1024, 'n');
        try {
            stream->Write(block.data(), int32_t(block.size()));
        } catch (const MException& failure) {
            failures.push_back(failure);
        }
        // Buffered bytes may fail only when they reach the disk.
        try {
            CloseStream(*stream);
        } catch (const MException& failure) {
            failures.push_back(failure);
        }
    }
    ASSERT_FALSE(failures.empty()) << "the failed write was reported as success";
    for (const MException& failure : failures) {
        EXPECT_EQ(failure.GetCode(), MException::kStreamData);
        EXPECT_EQ(Text(failure.GetMessage()), message);
    }
    EXPECT_EQ(ReadFile("preset.xml"), old);
    EXPECT_EQ(Names("."), std::vector<std::string>{"preset.xml"});
}

TEST_P(FileStreamTest, NewFilesTakeTheUmask)
{
    const struct {
        mode_t mask;
        mode_t expected;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}};
    for (const auto& c : cases) {
        ScopedUmask mask(c.mask);
        Open("new", MFileStream::kWrite | MFileStream::kCreate)->Write("x", 1);
        EXPECT_EQ(Permissions("new"), c.expected) << std::oct << c.mask;
        unlink(Path("new").c_str());
    }
}

TEST_P(FileStreamTest, SavingOverALinkReplacesTheLinkNotWhatItNames)
{
    MakeFolder("outside");
    WriteFile("outside/target", "outside stays");
    MakeFolder("tree");
    MakeLink("tree/link", Path("outside/target"));
    Open("tree/link", MFileStream::kWrite | MFileStream::kCreate)->Write("saved", 5);
    // The link itself is replaced by a regular file, and the target outside the tree keeps its
    // contents.
    EXPECT_FALSE(IsLink("tree/link"));
    EXPECT_EQ(ReadFile("tree/link"), "saved");
    EXPECT_EQ(ReadFile("outside/target"), "outside stays");
}

TEST_P(FileStreamTest, ReadingThroughALinkReadsWhatItNames)
{
    WriteFile("target", "linked contents");
    MakeLink("link", Path("target"));
    std::unique_ptr<MStream> stream = Open("link", MFileStream::kRead);
    char buffer[64];
    EXPECT_EQ(std::string(buffer, size_t(stream->Read(buffer, 64))), "linked contents");
}

// The generator uses each kind's name, so test names end in MFileStream or MStdFileStream.
INSTANTIATE_TEST_SUITE_P(Kinds, FileStreamTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

// ---- What only one of the streams does -------------------------------------------

using FileStreamOnlyTest = TemporaryFolderTest;

TEST_F(FileStreamOnlyTest, OpeningNormalisesThePathAndReopensIt)
{
    WriteFile("a.txt", "contents");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // HOME points at the test root so that ~/a.txt expands there; the old value is restored right
    // after the open.
    setenv("HOME", root.c_str(), 1);
    MFileStream stream(MString("~/a.txt"), MFileStream::kRead);
    setenv("HOME", home.c_str(), 1);
    // The stored path is the expanded, absolute one.
    EXPECT_EQ(Text(stream.GetPath()), Path("a.txt"));
    stream.Close();
    stream.Open(MString(), MFileStream::kRead);  // the stored path again
    EXPECT_EQ(stream.GetSize(), 8);

    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    // Changing into the root makes the relative path resolve there; the backslash is reported as a
    // slash.
    ASSERT_EQ(chdir(root.c_str()), 0);
    const MException failure = Thrown([] { MFileStream relative(MString("sub\\missing.txt"), MFileStream::kRead); });
    ASSERT_EQ(chdir(folder), 0);
    EXPECT_EQ(Text(failure.GetMessage()), "File \"" + Path("sub/missing.txt") + "\" could not be open. Make sure it exists.");
}

TEST_F(FileStreamOnlyTest, FileStreamSeeksFromTheStartForAnUnknownOrigin)
{
    WriteFile("f", "abcdef");
    MFileStream stream(At("f"), MFileStream::kRead);
    stream.Seek(4, 1);
    // The unknown origin 5 is taken as from-start, so the position is 2 whatever the first seek
    // did.
    stream.Seek(2, 5);
    EXPECT_EQ(stream.GetPosition(), 2);
}

TEST_F(FileStreamOnlyTest, FileStreamOpenedForWritingOnlyCannotRead)
{
    MFileStream stream(At("f"), MFileStream::kWrite | MFileStream::kCreate);
    stream.Write("abc", 3);
    stream.Seek(0, MStream::kFromStart);
    char byte;
    // A write-only MFileStream throws on Read, with a reading error that names the file.
    const MException failure = Thrown([&] { stream.Read(&byte, 1); });
    EXPECT_EQ(Text(failure.GetMessage()), "Error reading from file \"" + Path("f") + "\".");
}

TEST_F(FileStreamOnlyTest, StdFileStreamRejectsUnknownOriginsAndEmptyModes)
{
    WriteFile("f", "abcdef");
    MStdFileStream stream;
    stream.Open(At("f"), MStdFileStream::kRead);
    // Unlike MFileStream, MStdFileStream throws for origin 5; an empty mode fails to open and
    // leaves the stream invalid.
    EXPECT_EQ(Thrown([&] { stream.Seek(0, 5); }).GetCode(), MException::kStreamData);
    const MException failure = Thrown([&] { stream.Open(At("f"), 0); });
    EXPECT_EQ(Text(failure.GetMessage()), "File \"" + Path("f") + "\" could not be open. Make sure it exists.");
    EXPECT_FALSE(stream.IsValid());
}

TEST_F(FileStreamOnlyTest, StdFileStreamKeepsItsPathAsGiven)
{
    WriteFile("f", "abc");
    MStdFileStream stream;
    // Appending an empty string yields an equal MString; GetPath returns it as given, and
    // reopening with an empty path reuses it.
    stream.Open(At("f") + "", MStdFileStream::kRead);
    EXPECT_EQ(Text(stream.GetPath()), Path("f"));
    stream.Close();
    stream.Open(MString(), MStdFileStream::kRead);
    EXPECT_TRUE(stream.IsValid());
}

TEST_F(FileStreamOnlyTest, StdFileStreamAlternatesReadingAndWriting)
{
    WriteFile("f", "0123456789");
    MStdFileStream stream;
    stream.Open(At("f"), MStdFileStream::kRead | MStdFileStream::kWrite);
    char buffer[3];
    ASSERT_EQ(stream.Read(buffer, 2), 2);
    // Reading and writing alternate without a seek in between; one position must carry across each
    // switch, giving 01ab456Z89.
    stream.Write("ab", 2);
    ASSERT_EQ(stream.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "456");
    stream.Write("Z", 1);
    stream.Close();
    EXPECT_EQ(ReadFile("f"), "01ab456Z89");
}

TEST_F(FileStreamOnlyTest, PathsWithCharactersBeyondLatinReachTheirOwnFile)
{
    // The 8-bit copy of "ж" would be "6": a different file.
    WriteFile("6.txt", "bystander");
    MStdFileStream stream;
    // The UTF-8 path must reach the system unchanged so that the write lands in the ж file, not in
    // 6.txt.
    stream.Open(FromUTF8(Path("\xD0\xB6.txt")), MStdFileStream::kWrite | MStdFileStream::kCreate);
    stream.Write("mine", 4);
    stream.Close();
    EXPECT_EQ(ReadFile("\xD0\xB6.txt"), "mine");
    EXPECT_EQ(ReadFile("6.txt"), "bystander");
}

TEST_F(FileStreamOnlyTest, APathWithAZeroUnitOpensNothing)
{
    WriteFile("a", "x");
    // A zero unit would cut a C string to a; both reading and creating must fail instead of
    // touching the file a.
    const char16_t units[] = {u'a', 0, u'b'};
    const MString path = At("") + MString(units, 3);
    EXPECT_EQ(Thrown([&] { MFileStream stream(path, MFileStream::kRead); }).GetCode(), MException::kStreamSetup);
    EXPECT_EQ(Thrown([&] { MFileStream stream(path, MFileStream::kWrite | MFileStream::kCreate); }).GetCode(),
              MException::kStreamSetup);
    EXPECT_EQ(ReadFile("a"), "x");
}

}  // namespace
