// Resource blobs are composed here byte by byte (header words, XML index
// text, data), with zlib's own compress() for compressed entries and
// indexes, so the loader is checked against the format rather than against
// our own writer.
#include "io/MResources.h"

#include "StreamTestSupport.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Compresses at level 9 into a buffer sized by compressBound, then trims it to the length
// compress2 reports. A zlib failure is recorded as a test failure, but the untrimmed buffer is
// still returned so the test can go on.
std::string Compress(const std::string& bytes)
{
    uLongf length = compressBound(uLong(bytes.size()));
    std::string out(length, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                        reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()), 9),
              Z_OK);
    out.resize(length);
    return out;
}

// Copies the four bytes of value in host byte order, so the blob's header words match the machine
// the loader runs on.
std::string Word(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// The header is three words (0, index length, data length), then the index text, then the data.
// For example, a 50-byte index and 10 bytes of data give a 72-byte blob.
std::string ResourcesBlob(const std::string& index, const std::string& data)
{
    return Word(0) + Word(uint32_t(index.size())) + Word(uint32_t(data.size())) + index + data;
}

// The entries go inside two nested resources elements. IndexWithoutInnerElementGivesEmptyTable
// shows that with a single level no entry is found.
std::string Index(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><resources><resources>" + entries +
           "</resources></resources>";
}

// Builds one self-closing element. extra is appended as written, so it must start with a space, as
// " compressed=\"1\"" does.
std::string Entry(const std::string& element, const std::string& id, size_t offset, size_t size,
                  const std::string& extra = "")
{
    return "<" + element + " id=\"" + id + "\" offset=\"" + std::to_string(offset) + "\" size=\"" +
           std::to_string(size) + "\"" + extra + "/>";
}

// Reads in 97-byte pieces until Read returns 0 or less. The 3003-byte second sample therefore
// takes 31 reads that return data (30 of 97 bytes, then 93) and a final one that returns 0.
std::string ReadAll(MStream& stream)
{
    std::string out;
    char piece[97];
    for (int32_t got; (got = stream.Read(piece, sizeof piece)) > 0;)
        out.append(piece, size_t(got));
    return out;
}

// A null GetBytes is replaced by "" so an empty buffer never gives a null pointer to the string
// constructor; the length still comes from GetSize.
std::string BufferText(const MBuffer& buffer)
{
    return std::string(buffer.GetBytes() ? buffer.GetBytes() : "", size_t(buffer.GetSize()));
}

// Three resources: two raw, one stored compressed.
struct SampleBlob {
    // Twenty bytes, so Beta's offset becomes 20 and Gamma's becomes 20 + 3003 = 3023.
    std::string first = "first resource bytes";
    std::string second = std::string(3000, 'x') + "end";
    std::string third = "the third one is stored compressed; the third one is stored compressed";
    std::string blob;

    // The three entries use element names resourceEq, resourceGeneral and resource, which all
    // count as entries because they begin with resource. Gamma's size is the length of the
    // compressed bytes, not of the text it inflates to.
    SampleBlob()
    {
        const std::string packed = Compress(third);
        const std::string data = first + second + packed;
        blob = ResourcesBlob(Index(Entry("resourceEq", "Alpha", 0, first.size()) +
                          Entry("resourceGeneral", "Beta", first.size(), second.size()) +
                          Entry("resource", "Gamma", first.size() + second.size(), packed.size(),
                                " compressed=\"1\"")),
                    data);
    }
};

// Loads a blob both ways: borrowed from memory, and copied from a stream.
enum class Way { Memory, Stream };

// With Way::Memory the table borrows the blob: callers keep it alive.
void LoadBlob(MResources& resources, const std::string& blob, Way way)
{
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(blob.data()), int32_t(blob.size()));
    // With Way::Memory the resources stay tied to blob's bytes, so blob must outlive resources;
    // with Way::Stream the table keeps its own copy.
    if (way == Way::Memory)
        resources.LoadFromMemory(stream);
    else
        resources.Load(stream);
}

class ResourcesWays : public ::testing::TestWithParam<Way> {};

// Runs once for each Way, from the instantiation below.
TEST_P(ResourcesWays, ReadsEveryResourceByIdRawAndCompressed)
{
    const SampleBlob sample;
    MResources resources;
    LoadBlob(resources, sample.blob, GetParam());
    ASSERT_EQ(resources.GetCount(), 3);

    // Ids are looked up without regard to case: alpha and BETA find Alpha and Beta.
    EXPECT_EQ(ReadAll(resources.Find("alpha").GetStream()), sample.first);
    EXPECT_EQ(ReadAll(resources.Find("BETA").GetStream()), sample.second);
    MResource& gamma = resources.Find("Gamma");
    EXPECT_TRUE(gamma.IsCompressed());
    // Every call starts the inflation again from the beginning.
    EXPECT_EQ(ReadAll(gamma.GetStream()), sample.third);
    EXPECT_EQ(ReadAll(gamma.GetStream()), sample.third);
    // ReadBytes on a compressed entry gives the inflated text, not the stored bytes.
    EXPECT_EQ(BufferText(gamma.ReadBytes()), sample.third);
    EXPECT_EQ(BufferText(resources.Find("Beta").ReadBytes()), sample.second);
    // GetResource counts in index order, so index 1 is Beta, declared with resourceGeneral.
    EXPECT_EQ(Text(resources.GetResource(1).GetElement()->name), "resourceGeneral");
}

TEST_P(ResourcesWays, StreamCopyOutlivesItsSourceAndMemoryBorrowsIt)
{
    const SampleBlob sample;
    // A local copy fixes the address range that the pointer is checked against at the next steps.
    std::string blob = sample.blob;
    MResources resources;
    LoadBlob(resources, blob, GetParam());
    const char* data = resources.Find("Alpha").GetMemoryStream().GetBytes();
    // The data pointer falls inside the blob only when the table reads the caller's bytes in
    // place.
    const bool inBlob = data >= blob.data() && data < blob.data() + blob.size();
    EXPECT_EQ(inBlob, GetParam() == Way::Memory);
}

INSTANTIATE_TEST_SUITE_P(Both, ResourcesWays, ::testing::Values(Way::Memory, Way::Stream));

TEST(Resources, FindIsCaseInsensitiveAndMissingIdFailsNamingIt)
{
    const SampleBlob sample;
    MResources resources;
    LoadBlob(resources, sample.blob, Way::Memory);
    EXPECT_TRUE(resources.Has("gAmMa"));
    EXPECT_FALSE(resources.Has("Delta"));
    // Has answers false for an unknown id, while Find throws an MException whose message carries
    // the id, even when it is empty.
    const MException missing = Thrown([&] { resources.Find("Delta"); });
    EXPECT_EQ(Text(missing.GetMessage()), "Cannot find requested resource (Delta).");
    EXPECT_EQ(Text(Thrown([&] { resources.Find(""); }).GetMessage()), "Cannot find requested resource ().");
}

TEST(Resources, FindRewindsTheResourceStream)
{
    const SampleBlob sample;
    MResources resources;
    LoadBlob(resources, sample.blob, Way::Memory);
    char piece[5];
    // Reads 5 of Alpha's 20 bytes, moving its stream forward before the second Find.
    ASSERT_EQ(resources.Find("Alpha").GetStream().Read(piece, 5), 5);
    EXPECT_EQ(resources.Find("Alpha").GetMemoryStream().GetPosition(), 0);
}

TEST(Resources, CompressedResourceHasNoMemoryStream)
{
    const SampleBlob sample;
    MResources resources;
    LoadBlob(resources, sample.blob, Way::Memory);
    // A compressed entry can be read only through GetStream or ReadBytes; asking for its memory
    // stream throws.
    const MException refused = Thrown([&] { resources.Find("Gamma").GetMemoryStream(); });
    EXPECT_EQ(Text(refused.GetMessage()), "Attempt to attach compressed resource using memory-stream.");
}

TEST(Resources, IndexReadingRules)
{
    struct Case {
        const char* what;
        std::string entries;
        std::vector<std::string> ids;
        std::vector<int32_t> sizes;
    };
    // Each case lists the ids and sizes expected in index order. Names beginning with resource in
    // any case are kept and item is skipped; "2abc" reads as 2 and "3xyz" as 3; "abc" reads as 0.
    const Case cases[] = {
        {"entry names that begin with resource, any case", Entry("resources2", "a", 0, 4) +
                                                               Entry("ResourceX", "b", 4, 2) +
                                                               Entry("item", "c", 0, 1),
         {"a", "b"}, {4, 2}},
        {"decimal values stop at the first non-digit", "<resource id=\"d\" offset=\"2abc\" size=\"3xyz\"/>", {"d"}, {3}},
        {"a value that is no number counts as 0", "<resource id=\"e\" offset=\"abc\" size=\"abc\"/>", {"e"}, {0}},
        {"no entries", "", {}, {}},
    };
    const std::string data = "0123456789";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string blob = ResourcesBlob(Index(c.entries), data);
        MResources resources;
        LoadBlob(resources, blob, Way::Memory);
        // A case with no entries expects a count of 0, so the inner loop then checks nothing.
        ASSERT_EQ(resources.GetCount(), int32_t(c.ids.size()));
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(Text(resources.GetResource(int32_t(i)).GetId()), c.ids[i]);
            EXPECT_EQ(resources.GetResource(int32_t(i)).GetStoredSize(), c.sizes[i]);
        }
    }
    // Offset "2abc" counts as 2 and size 3, so the entry covers bytes 2 to 4 of "0123456789",
    // giving "234".
    const std::string blob = ResourcesBlob(Index("<resource id=\"d\" offset=\"2abc\" size=\"3\"/>"), data);
    MResources resources;
    LoadBlob(resources, blob, Way::Memory);
    EXPECT_EQ(ReadAll(resources.Find("d").GetStream()), "234");
}

TEST(Resources, IndexWithoutInnerElementGivesEmptyTable)
{
    MResources resources;
    // The entry sits under a single resources element, so loading succeeds with no entries rather
    // than failing.
    LoadBlob(resources, ResourcesBlob("<resources><resource id=\"a\" offset=\"0\" size=\"1\"/></resources>", "x"), Way::Memory);
    EXPECT_EQ(resources.GetCount(), 0);
}

TEST(Resources, CompressedIndexIsRead)
{
    const std::string data = "abcdef";
    MResources resources;
    // The index itself is compressed, and the loader still finds the entry. Offset 1 and size 3
    // over "abcdef" give "bcd".
    LoadBlob(resources, ResourcesBlob(Compress(Index(Entry("resource", "z", 1, 3))), data), Way::Stream);
    EXPECT_EQ(ReadAll(resources.Find("z").GetStream()), "bcd");
}

TEST(Resources, SaveThenLoadGivesTheSameTableWithACompressedIndex)
{
    const SampleBlob sample;
    MResources original;
    LoadBlob(original, sample.blob, Way::Memory);

    MMemoryStream saved;
    original.Save(saved);
    const std::string bytes = Contents(saved);
    // The header takes bytes 0 to 11, so at least 14 bytes are needed to reach the first two bytes
    // of the saved index at 12 and 13.
    ASSERT_GT(bytes.size(), 14u);
    uint32_t indexLength = 0;
    std::memcpy(&indexLength, bytes.data() + 4, 4);
    // A zlib stream (RFC 1950): compression method 8, header check.
    EXPECT_EQ(uint8_t(bytes[12]) & 0x0F, 8);
    // The zlib header check: the two bytes read as a big-endian number must be a multiple of 31.
    EXPECT_EQ(((uint8_t(bytes[12]) << 8) | uint8_t(bytes[13])) % 31, 0);

    MResources copy;
    LoadBlob(copy, bytes, Way::Stream);
    ASSERT_EQ(copy.GetCount(), original.GetCount());
    for (int32_t i = 0; i < copy.GetCount(); ++i) {
        MResource& a = original.GetResource(i);
        MResource& b = copy.GetResource(i);
        EXPECT_EQ(Text(a.GetId()), Text(b.GetId()));
        // Offsets are compared as attribute text, so Save must keep each entry's offset as it was,
        // not only its bytes.
        EXPECT_EQ(Text(a.GetElement()->GetAttribute("offset", "")), Text(b.GetElement()->GetAttribute("offset", "")));
        EXPECT_EQ(a.GetStoredSize(), b.GetStoredSize());
        EXPECT_EQ(BufferText(a.ReadBytes()), BufferText(b.ReadBytes()));
    }
    EXPECT_EQ(copy.GetDataSize(), original.GetDataSize());
}

// Each case lists the blob, the expected message and the expected MException code. A code of 0
// appears for failures in the XML and its required attributes, and 256 elsewhere.
TEST(Resources, CorruptBlobsFailClearlyAndLeaveTheTableEmpty)
{
    const std::string data = "0123456789";
    const std::string good = ResourcesBlob(Index(Entry("resource", "a", 0, 10)), data);
    struct Case {
        const char* what;
        std::string blob;
        const char* message;
        int32_t code;
    };
    // "header cut in its last word" keeps 10 of the 12 header bytes. 0x80000000 and 0xFFFFFFFF are
    // too large to be taken as signed 32-bit lengths. 9223372036854775807 twice overflows a signed
    // 64-bit sum. 4294967297 is 2^32 + 1, which would become 1, and fit, if cut to 32 bits, yet it
    // is still refused.
    const Case cases[] = {
        {"empty", "", "Could not read required data from stream.", 256},
        {"header cut in its last word", good.substr(0, 10), "Could not read required data from stream.", 256},
        {"index longer than the blob", Word(0) + Word(5000) + Word(0) + Index(""),
         "Could not read required data from stream.", 256},
        {"data cut short", good.substr(0, good.size() - 1), "Could not read required data from stream.", 256},
        {"index length beyond 32-bit counts", Word(0) + Word(0x80000000u) + Word(0) + Index(""),
         "Invalid file contents. ", 256},
        {"data length beyond 32-bit counts", Word(0) + Word(0) + Word(0xFFFFFFFFu), "Invalid file contents. ", 256},
        {"index that is no XML", ResourcesBlob("not an index at all", data), "Text outside of any element.", 0},
        {"empty index", ResourcesBlob("", data), "Invalid file contents. ", 256},
        {"index of blanks only", ResourcesBlob("  \n ", data), "Invalid file contents. ", 256},
        {"entry without id", ResourcesBlob(Index("<resource offset=\"0\" size=\"1\"/>"), data),
         "Could not find required attribute (id).", 0},
        {"entry without offset", ResourcesBlob(Index("<resource id=\"a\" size=\"1\"/>"), data),
         "Could not find required attribute (offset).", 0},
        {"entry without size", ResourcesBlob(Index("<resource id=\"a\" offset=\"1\"/>"), data),
         "Could not find required attribute (size).", 0},
        {"negative offset", ResourcesBlob(Index("<resource id=\"n\" offset=\"-1\" size=\"1\"/>"), data),
         "Resource (n) lies outside the resource data.", 256},
        {"negative size", ResourcesBlob(Index("<resource id=\"n\" offset=\"1\" size=\"-1\"/>"), data),
         "Resource (n) lies outside the resource data.", 256},
        {"range past the data", ResourcesBlob(Index(Entry("resource", "n", 4, 7)), data),
         "Resource (n) lies outside the resource data.", 256},
        {"offset past the data", ResourcesBlob(Index(Entry("resource", "n", 11, 0)), data),
         "Resource (n) lies outside the resource data.", 256},
        {"offset and size that wrap around",
         ResourcesBlob(Index("<resource id=\"n\" offset=\"9223372036854775807\" size=\"9223372036854775807\"/>"), data),
         "Resource (n) lies outside the resource data.", 256},
        {"size beyond 32 bits", ResourcesBlob(Index("<resource id=\"n\" offset=\"0\" size=\"4294967297\"/>"), data),
         "Resource (n) lies outside the resource data.", 256},
    };
    for (const Case& c : cases) {
        for (Way way : {Way::Memory, Way::Stream}) {
            SCOPED_TRACE(std::string(c.what) + (way == Way::Memory ? " (memory)" : " (stream)"));
            MResources resources;
            // The table first holds the good blob, so an empty table after the failure shows that
            // a failed load clears earlier contents. good outlives the table, as the Memory way
            // needs.
            LoadBlob(resources, good, Way::Memory);
            ASSERT_EQ(resources.GetCount(), 1);
            const MException failure = Thrown([&] { LoadBlob(resources, c.blob, way); });
            EXPECT_EQ(Text(failure.GetMessage()), c.message);
            EXPECT_EQ(failure.GetCode(), c.code);
            EXPECT_EQ(resources.GetCount(), 0);
            EXPECT_EQ(resources.GetDataSize(), 0);
        }
    }
}

TEST(Resources, AnEntryEndingExactlyAtTheDataEndIsAccepted)
{
    const std::string data = "0123456789";
    // "end" starts at offset 10 with size 0, exactly at the end of the 10 data bytes, and "all"
    // covers them all; both pass the range check.
    const std::string blob = ResourcesBlob(Index(Entry("resource", "end", 10, 0) + Entry("resource", "all", 0, 10)), data);
    MResources resources;
    LoadBlob(resources, blob, Way::Memory);
    EXPECT_EQ(ReadAll(resources.Find("end").GetStream()), "");
    EXPECT_EQ(ReadAll(resources.Find("all").GetStream()), data);
}

TEST(Resources, DamagedCompressedResourceFailsWhenRead)
{
    std::string packed = Compress("some text that is compressed for the test");
    // Flipping a middle byte and cutting off the last two bytes leaves data that inflation cannot
    // finish. Loading still succeeds, because the stored bytes are only inflated when read.
    packed[packed.size() / 2] ^= 0x55;
    packed.resize(packed.size() - 2);
    const std::string blob = ResourcesBlob(Index(Entry("resource", "bad", 0, packed.size(), " compressed=\"257\"")), packed);
    MResources resources;
    LoadBlob(resources, blob, Way::Memory);
    // 257 keeps its low 8 bits: compressed.
    EXPECT_TRUE(resources.Find("bad").IsCompressed());
    // The thrown message is not checked, only that reading the damaged entry throws.
    Thrown([&] { ReadAll(resources.Find("bad").GetStream()); });
}

TEST(Resources, CompressedFlagUsesTheLowEightBits)
{
    const std::string blob = ResourcesBlob(Index(Entry("resource", "raw", 0, 3, " compressed=\"256\"")), "abc");
    MResources resources;
    LoadBlob(resources, blob, Way::Memory);
    // 256 has its low 8 bits all zero, so the entry is raw and its three stored bytes are read as
    // they are.
    EXPECT_FALSE(resources.Find("raw").IsCompressed());
    EXPECT_EQ(ReadAll(resources.Find("raw").GetStream()), "abc");
}

TEST(Resources, StyleResourceGroups)
{
    struct Case {
        const char* name;
        int32_t group;
    };
    // Names outside the three known ones, the empty name included, fall in group 0. knobs and
    // BUTTONS show the lookup ignores case.
    const Case cases[] = {{"Sliders", 0}, {"knobs", 1}, {"BUTTONS", 2}, {"", 0}, {"Faders", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(StyleResourceGroup(c.name), c.group) << c.name;
}

}  // namespace
