/*
 * Checks the categorizer, which keeps named categories of up to 64 values each, with an item's
 * chosen values held as one bit mask per category. The tests cover the XML elements that store
 * those masks and an item's author texts inside its settings element, filtering items by mask, and
 * saving and loading item files inside one folder. They also cover the index file cache.dat, which
 * records each item's name, time and masks. Item files and the index are checked with zlib's own
 * inflate and deflate rather than with the stream classes, and every file lives in the temporary
 * folder of TemporaryFolderTest. Failure tests check the exact message or exception code, and that
 * the folder's files and the categorizer's records stay as they were.
 */
#include "ModuleTestSupport.h"
#include "XMLTestSupport.h"

#include "core/MStringList.h"
#include "io/MCategorizer.h"
#include "io/MCryptoStream.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the value list of a category from literals, in the given order, which sets each value's
// bit index.
MStringList List(std::initializer_list<const char*> texts)
{
    MStringList list;
    for (const char* text : texts)
        list.Add(MString(text));
    return list;
}

// zlib's own inflate, independent of the stream classes: the whole input
// must be one complete zlib stream.
bool Inflate(const std::string& compressed, std::string& text)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // zlib takes a non-const input pointer, but inflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    text.clear();
    int status = Z_OK;
    char out[4096];
    // Loops while inflate makes progress, emptying at most 4096 bytes of output per round, so
    // texts of any length come out. A cut stream ends with Z_BUF_ERROR once the input runs dry.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = sizeof out;
        status = inflate(&stream, Z_NO_FLUSH);
        text.append(out, sizeof out - stream.avail_out);
    }
    // Z_STREAM_END with input left over means trailing bytes after the stream, which also counts
    // as not whole.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}

std::string Deflate(const std::string& text)
{
    // compressBound gives the worst-case size, and size is then cut to what compress2 wrote; level
    // 9 is zlib's strongest compression.
    uLongf size = compressBound(uLong(text.size()));
    std::string compressed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              uLong(text.size()), 9);
    compressed.resize(size);
    return compressed;
}

MCategoryMasks Masks(std::initializer_list<uint64_t> values)
{
    // Slots past the given values stay 0, so Masks({}) is all masks cleared.
    MCategoryMasks masks{};
    size_t i = 0;
    for (uint64_t value : values)
        masks[i++] = value;
    return masks;
}

MCategoryValues Values(std::initializer_list<uint64_t> masks)
{
    MCategoryValues values;
    // Only the masks are set; the other members of MCategoryValues keep their defaults.
    values.masks = Masks(masks);
    return values;
}

// Three categories of the three kinds.
void AddCategories(MCategorizer& categorizer)
{
    // Type has four values, so its valid masks use the low 4 bits, and Mood and Use use bits 0 to
    // 2. The order of values fixes each value's bit.
    categorizer.AddCategory("Type", List({"Bass", "Lead", "Pad", "FX"}), MCategorizer::kMatchEqual);
    categorizer.AddCategory("Mood", List({"Dark", "Bright", "Warm"}), MCategorizer::kMatchEqualWhenChosen);
    categorizer.AddCategory("Use", List({"Mix", "Master", "Live"}), MCategorizer::kMatchContainsChosen);
}

MXMLItem& Settings(MXMLItem& element, const char* name)
{
    // The Preset attribute carries the item name, so a later load shows which file was read. The
    // Parameter sub-element gives the document content beyond the root.
    element.name = "MAudioPluginSettings";
    element.SetAttribute("Preset", name);
    element.AddSubItem("Parameter")->SetAttribute("Gain", 0.5);
    return element;
}

// Runs a test from inside a folder, so that a file saved into the current
// folder would show there.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder)
    {
        // Records the current folder before changing it so the destructor can return there. Both
        // steps report failure through EXPECT and do not stop the test.
        EXPECT_NE(getcwd(fPrevious, sizeof fPrevious), nullptr);
        EXPECT_EQ(chdir(folder.c_str()), 0);
    }
    ~ScopedCurrentFolder() { EXPECT_EQ(chdir(fPrevious), 0); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    char fPrevious[4096] = {};
};

class CategorizerTest : public TemporaryFolderTest {
protected:
    // root is the temporary folder's path in UTF-8, converted to the categorizer's string type.
    MString Folder() const { return FromUTF8(root); }

    // The index file's XML text.
    std::string CacheText() const
    {
        // Reads cache.dat from the temporary folder and inflates it. When the file is not one
        // complete zlib stream, the text is still returned and the test fails.
        std::string text;
        EXPECT_TRUE(Inflate(ReadFile("cache.dat"), text)) << "cache.dat is no complete zlib stream";
        return text;
    }

    void Save(MCategorizer& categorizer, const char* name, std::initializer_list<uint64_t> masks)
    {
        // Saves an item whose settings carry its own name, with empty item info; SaveItem also
        // records the item and rewrites the index.
        MXMLItem element;
        categorizer.SaveItem(name, Values(masks), MCategoryItemInfo(), Settings(element, name));
    }

    std::vector<std::string> ItemNames(const MCategorizer& categorizer) const
    {
        // Names come in the categorizer's own order, which the tests expect to be by name ignoring
        // letter case.
        std::vector<std::string> names;
        for (int32_t i = 0; i < categorizer.GetItemCount(); ++i)
            names.push_back(Text(categorizer.GetItem(i).name));
        return names;
    }
};

// ---- The elements inside an item ------------------------------------------------------

TEST(CategoryElementsTest, StateStoresOneElementPerCategoryWithTheSetValues)
{
    MCategorizer categorizer;
    AddCategories(categorizer);
    MXMLItem element;
    element.name = "Settings";
    // A stale CategoryState with its own attribute, child and text must be replaced whole, as the
    // expected text shows.
    MXMLItem* old = element.AddSubItem("CategoryState");
    old->SetAttribute("Stale", "1");
    old->AddSubItem("Gone");
    old->text = "left over";

    // Bit 5 of "Type" names no value and is not stored.
    StoreCategoryState(categorizer, Masks({0b100101, 0, 0b110}), element);
    // 0b100101 sets Bass at bit 0 and Pad at bit 2, and 0b110 sets Master and Live. Mood's 0 still
    // gives an empty element, so each category gets one element in category order, with attributes
    // in name order and every value written as 1.
    EXPECT_EQ(WriteText(element, true),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings><CategoryState><Type Bass=\"1\" Pad=\"1\"/>"
              "<Mood/><Use Live=\"1\" Master=\"1\"/></CategoryState>\n</Settings>\n");
}

TEST(CategoryElementsTest, StateRoundTripsAndMissingPartsGiveZero)
{
    MCategorizer categorizer;
    AddCategories(categorizer);
    struct Case {
        const char* label;
        MCategoryMasks stored;
        MCategoryMasks loaded;
    };
    // 0xF0 lies past Type's four values and loads as 0, while ~0 for Mood is cut to its three
    // bits, 0x7. Masks for a fourth and fifth category that do not exist are not stored.
    const Case cases[] = {
        {"nothing", Masks({0, 0, 0}), Masks({0, 0, 0})},
        {"every value", Masks({0xF, 0x7, 0x7}), Masks({0xF, 0x7, 0x7})},
        {"bits beyond the values", Masks({0xF0, ~uint64_t(0), 0x1}), Masks({0, 0x7, 0x1})},
        {"masks beyond the categories", Masks({1, 2, 4, 8, 16}), Masks({1, 2, 4})},
    };
    for (const Case& c : cases) {
        MXMLItem element;
        element.name = "Settings";
        StoreCategoryState(categorizer, c.stored, element);
        // Every slot starts at 99 to show that a load sets every slot, and slots past the
        // categories come back 0.
        MCategoryMasks loaded = Masks({99, 99, 99, 99, 99});
        LoadCategoryState(categorizer, loaded, element);
        EXPECT_EQ(loaded, c.loaded) << c.label;
    }

    MXMLItem partial;
    // Mix set to "0" still sets Mix, and an attribute name matches its value ignoring letter case,
    // so live sets Live. The element for an unknown category is ignored, leaving Type and Mood at
    // 0 and Use at 0b101.
    ASSERT_TRUE(LoadText(partial, "<S><CategoryState><Use Mix=\"0\" live=\"\"/><Other Bass=\"1\"/></CategoryState></S>"));
    MCategoryMasks loaded = Masks({7, 7, 7});
    LoadCategoryState(categorizer, loaded, partial);
    EXPECT_EQ(loaded, Masks({0, 0, 0b101})) << "an attribute counts whatever its text";

    MXMLItem none;
    ASSERT_TRUE(LoadText(none, "<S/>"));
    // Without a CategoryState element every mask is cleared, not kept from before.
    LoadCategoryState(categorizer, loaded, none);
    EXPECT_EQ(loaded, Masks({}));
}

// A read from an element without the records makes them, empty: the masks
// are 0 and the information stays as it was.
TEST(CategoryElementsTest, ReadingMissingRecordsMakesThemEmpty)
{
    MCategorizer categorizer;
    AddCategories(categorizer);
    MXMLItem element;
    ASSERT_TRUE(LoadText(element, "<Settings Gain=\"1\"/>"));
    MCategoryMasks loaded = Masks({7, 7, 7});
    LoadCategoryState(categorizer, loaded, element);
    EXPECT_EQ(loaded, Masks({}));
    MCategoryItemInfo info;
    info.author = "Ana";
    LoadCategoryItemInfo(categorizer, info, element);
    EXPECT_EQ(info.author, MString("Ana"));
    EXPECT_EQ(info.www, MString());
    // Both loads also add empty CategoryState and CategoryItemInfo elements after the existing
    // attributes, one per category inside the first.
    EXPECT_EQ(WriteText(element, true),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings Gain=\"1\"><CategoryState><Type/><Mood/><Use/>"
              "</CategoryState>\n<CategoryItemInfo/>\n</Settings>\n");
}

TEST(CategoryElementsTest, ItemInfoRoundTripsAndMissingTextsStayAsTheyWere)
{
    const MCategorizer categorizer;
    MCategoryItemInfo info;
    // Quotes, angle brackets, an ampersand, a newline and a non-ASCII letter check that each text
    // survives writing and rereading as an attribute.
    info.author = "Ana \"A\" <B>";
    info.www = "https://example.org/?a=1&b=2";
    info.email = "ana@example.org";
    info.info = MString(u"Line one\nLine \u00E9 two");
    MXMLItem element;
    element.name = "Settings";
    StoreCategoryItemInfo(categorizer, info, element);
    MXMLItem reread;
    ASSERT_TRUE(LoadText(reread, WriteText(element, false)));
    MCategoryItemInfo loaded;
    LoadCategoryItemInfo(categorizer, loaded, reread);
    EXPECT_EQ(Text(loaded.author), Text(info.author));
    EXPECT_EQ(Text(loaded.www), Text(info.www));
    EXPECT_EQ(Text(loaded.email), Text(info.email));
    // The stored element has one attribute per text, listed here in name order, with the texts
    // exactly as given.
    EXPECT_EQ(AttributeTexts(*element.FindFirstSubItem("CategoryItemInfo")),
              (std::vector<std::string>{"Author=Ana \"A\" <B>", "EMail=ana@example.org",
                                        "Info=" + Text(info.info), "WWW=https://example.org/?a=1&b=2"}));

    // Texts the element lacks stay as they were; so does everything
    // without the element.
    struct Case {
        const char* label;
        const char* document;
        std::vector<std::string> texts;  // author, www, email, info after the read
    };
    const Case cases[] = {
        {"author only", "<S><CategoryItemInfo Author=\"Only\"/></S>", {"Only", "w", "e", "i"}},
        {"empty texts are read", "<S><CategoryItemInfo WWW=\"\" Info=\"\"/></S>", {"a", "", "e", ""}},
        {"no element", "<S/>", {"a", "w", "e", "i"}},
    };
    for (const Case& c : cases) {
        MXMLItem partial;
        ASSERT_TRUE(LoadText(partial, c.document)) << c.label;
        // Aggregate order is author, www, email, info.
        MCategoryItemInfo kept{"a", "w", "e", "i"};
        LoadCategoryItemInfo(categorizer, kept, partial);
        EXPECT_EQ((std::vector<std::string>{Text(kept.author), Text(kept.www), Text(kept.email), Text(kept.info)}),
                  c.texts)
            << c.label;
    }
}

TEST(CategoryElementsTest, ACategoryNameWithBlanksIsStoredWithoutThem)
{
    MCategorizer categorizer;
    categorizer.AddCategory("Sound Type", List({"Bass", "Pad"}), 0);
    categorizer.AddCategory("\tMood\n", List({"Dark"}), 0);
    // The category keeps its inner blank in its name. Only the element name drops blanks, so
    // "Sound Type" is stored as SoundType and the tab and newline around Mood vanish.
    EXPECT_EQ(Text(categorizer.GetCategory(0).name), "Sound Type");
    MXMLItem element;
    element.name = "Settings";
    StoreCategoryState(categorizer, Masks({0b10, 1}), element);
    EXPECT_EQ(WriteText(element, true),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings><CategoryState><SoundType Pad=\"1\"/>"
              "<Mood Dark=\"1\"/></CategoryState>\n</Settings>\n");
    MXMLItem reread;
    ASSERT_TRUE(LoadText(reread, WriteText(element, false)));
    MCategoryMasks loaded = Masks({7, 7});
    LoadCategoryState(categorizer, loaded, reread);
    // Loading matches the blank-free element names back to the categories, so the masks
    // round-trip.
    EXPECT_EQ(loaded, Masks({0b10, 1}));
}

TEST(CategoryElementsTest, ItemInfoComparesFieldByFieldIgnoringCase)
{
    struct Case {
        const char* label;
        MCategoryItemInfo a, b;
        int expected;
    };
    // Fields compare author first, then web address, then e-mail, then information, each ignoring
    // letter case and accents, and the first unequal field decides. Ann against Bob gives -1
    // whatever follows, and Ann against ann moves on to b against a, which gives 1.
    const Case cases[] = {
        {"equal", {"Ann", "w", "e", "i"}, {"Ann", "w", "e", "i"}, 0},
        {"letter case only", {"ANN", "WWW.Example.org", "E@x", "Info"}, {"ann", "www.example.org", "e@X", "INFO"}, 0},
        {"accents folded", {MString(u"\u00C9lise"), "", "", ""}, {"elise", "", "", ""}, 0},
        {"author first", {"Ann", "z", "z", "z"}, {"Bob", "a", "a", "a"}, -1},
        {"then web address", {"Ann", "b", "a", "a"}, {"ann", "a", "z", "z"}, 1},
        {"then e-mail", {"Ann", "w", "a", "z"}, {"Ann", "w", "b", "a"}, -1},
        {"then information", {"Ann", "w", "e", "Later"}, {"Ann", "w", "e", "earlier"}, 1},
        {"empty before text", {"", "", "", ""}, {"", "", "", "x"}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareItemInfo(c.a, c.b), c.expected) << c.label;
        // Swapping the arguments must flip the sign in every case.
        EXPECT_EQ(CompareItemInfo(c.b, c.a), -c.expected) << c.label;
    }
}

TEST(CategoryElementsTest, CategoriesThatCouldNotBeStoredAreRefused)
{
    struct Case {
        const char* label;
        const char* name;
        MStringList values;
        const char* message;
    };
    MStringList tooMany;
    // 65 values, one more than the 64 bits of a mask.
    for (int i = 0; i < 65; ++i)
        tooMany.Add(MString::FromInteger(i, 10) + "v");
    // "M ood" collides with the existing Mood because element names drop blanks, and "mood"
    // collides because names match ignoring letter case. Values with blanks or quotes could not be
    // attribute names.
    const Case cases[] = {
        {"only blanks in name", " \t ", List({"A"}), "Category name \" \t \" cannot be stored in XML."},
        {"empty name", "", List({"A"}), "Category name \"\" cannot be stored in XML."},
        {"quote in name", "Sound \"Type\"", List({"A"}), "Category name \"Sound \"Type\"\" cannot be stored in XML."},
        {"same element as another", "M ood", List({"A"}), "Category \"M ood\" exists already."},
        {"blank in value", "Type", List({"Bass one"}), "Category value \"Bass one\" cannot be stored in XML."},
        {"quote in value", "Type", List({"A\"B"}), "Category value \"A\"B\" cannot be stored in XML."},
        {"repeated value", "Type", List({"Bass", "BASS"}), "Category \"Type\" has the value \"BASS\" twice."},
        {"repeated category", "mood", List({"A"}), "Category \"mood\" exists already."},
        {"more values than bits", "Many", tooMany, "Category \"Many\" has more than 64 values."},
    };
    for (const Case& c : cases) {
        MCategorizer categorizer;
        // Each case starts from the single category Mood so that collisions have something to
        // meet; a refused category must leave the count at 1.
        categorizer.AddCategory("Mood", List({"Dark"}), 0);
        EXPECT_EQ(Text(Thrown([&] { categorizer.AddCategory(c.name, c.values, 0); }).GetMessage()), c.message)
            << c.label;
        EXPECT_EQ(categorizer.GetCategoryCount(), 1) << c.label;
    }

    MCategorizer full;
    for (int i = 0; i < MCategorizer::kMaxCategories; ++i)
        EXPECT_EQ(full.AddCategory(MString("C") + MString::FromInteger(i), List({"V"}), 0), i);
    EXPECT_EQ(Text(Thrown([&] { full.AddCategory("Extra", List({"V"}), 0); }).GetMessage()),
              "A categorizer holds at most 16 categories.");
}

// ---- Filtering ----------------------------------------------------------------------

TEST_F(CategorizerTest, FilterFollowsEachCategorysKind)
{
    struct Case {
        const char* label;
        int32_t kind;
        uint64_t selection;
        std::vector<bool> visible;  // items with masks 0, 4, 5, 7
    };
    // For items with masks 0, 4, 5 and 7 and selection 5: equal shows only 5. Equal-when-chosen
    // shows every item with nothing chosen and otherwise acts as equal. Contains shows the items
    // holding every chosen bit, 5 and 7. An unknown kind hides nothing.
    const Case cases[] = {
        {"equal, nothing chosen", MCategorizer::kMatchEqual, 0, {true, false, false, false}},
        {"equal", MCategorizer::kMatchEqual, 5, {false, false, true, false}},
        {"equal when chosen, nothing chosen", MCategorizer::kMatchEqualWhenChosen, 0, {true, true, true, true}},
        {"equal when chosen", MCategorizer::kMatchEqualWhenChosen, 5, {false, false, true, false}},
        {"contains, nothing chosen", MCategorizer::kMatchContainsChosen, 0, {true, true, true, true}},
        {"contains", MCategorizer::kMatchContainsChosen, 5, {false, false, true, true}},
        {"unknown kind", 7, 5, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh categorizer over the same folder and saves the four items again,
        // replacing the files of the previous case.
        MCategorizer categorizer(Folder());
        categorizer.AddCategory("Type", List({"A", "B", "C"}), c.kind);
        const char* const names[] = {"m0", "m4", "m5", "m7"};
        const uint64_t masks[] = {0, 4, 5, 7};
        for (int i = 0; i < 4; ++i)
            Save(categorizer, names[i], {masks[i]});
        categorizer.FilterItems(Masks({c.selection}));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(categorizer.GetItem(i).visible, c.visible[size_t(i)]) << c.label << " / " << names[i];
    }
}

TEST_F(CategorizerTest, ItemHiddenByOneCategoryStaysHidden)
{
    MCategorizer categorizer(Folder());
    AddCategories(categorizer);
    Save(categorizer, "both", {1, 2, 0});
    Save(categorizer, "type only", {1, 1, 0});
    Save(categorizer, "mood only", {2, 2, 0});
    // Type is matched as equal and Mood as equal when chosen. "type only" fails Mood with 1
    // against 2, and "mood only" fails Type with 2 against 1. Use chooses nothing and passes all,
    // so only "both" stays visible.
    categorizer.FilterItems(Masks({1, 2, 0}));
    EXPECT_EQ(ItemNames(categorizer), (std::vector<std::string>{"both", "mood only", "type only"}));
    EXPECT_TRUE(categorizer.GetItem(0).visible);
    EXPECT_FALSE(categorizer.GetItem(1).visible);
    EXPECT_FALSE(categorizer.GetItem(2).visible);
}

// ---- Item files -------------------------------------------------------------------------

TEST_F(CategorizerTest, PlainItemFileIsTheIndentedDocumentAndLoadsBack)
{
    MCategorizer categorizer(Folder());
    AddCategories(categorizer);
    MCategoryItemInfo info;
    info.author = "Ana";
    info.info = "Warm pad";
    MXMLItem element;
    Settings(element, "Warm");
    categorizer.SaveItem("Warm.xml", Values({3, 4, 1}), info, element);

    // SaveItem adds the state and item info to the caller's element before writing it out.
    ASSERT_NE(element.FindFirstSubItem("CategoryState"), nullptr);
    ASSERT_NE(element.FindFirstSubItem("CategoryItemInfo"), nullptr);
    const std::string file = ReadFile("Warm.xml");
    EXPECT_EQ(file, WriteText(element, false));
    EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);

    MXMLItem loaded;
    loaded.name = "Old";
    loaded.SetAttribute("Stale", "yes");
    // LoadItem replaces the element whole: the name Old and the Stale attribute are gone.
    categorizer.LoadItem("Warm.xml", loaded);
    EXPECT_EQ(WriteText(loaded, true), WriteText(element, true));
    MCategoryMasks masks{};
    // Masks and item info come back from the sub-elements of the loaded document.
    LoadCategoryState(categorizer, masks, loaded);
    EXPECT_EQ(masks, Masks({3, 4, 1}));
    MCategoryItemInfo loadedInfo;
    LoadCategoryItemInfo(categorizer, loadedInfo, loaded);
    EXPECT_EQ(Text(loadedInfo.author), "Ana");
    EXPECT_EQ(Text(loadedInfo.info), "Warm pad");
}

TEST_F(CategorizerTest, ItemsMayLieInSubfolders)
{
    MakeFolder("Pads");
    MCategorizer categorizer(Folder());
    struct Case {
        const char* name;
        const char* file;
    };
    // A ./ step inside the name is resolved, so Pads/./Dotted lands at Pads/Dotted. Names that
    // only contain or start with dots, without a whole .. part, are allowed.
    const Case cases[] = {
        {"Pads/Soft.xml", "Pads/Soft.xml"},
        {"Pads/./Dotted", "Pads/Dotted"},
        {"a..b", "a..b"},
        {"..hidden", "..hidden"},
        {".profile", ".profile"},
    };
    for (const Case& c : cases) {
        Save(categorizer, c.name, {});
        EXPECT_TRUE(Present(c.file)) << c.name;
        MXMLItem loaded;
        categorizer.LoadItem(c.name, loaded);
        // Preset carries the name as given, which shows that the file loaded is the one saved
        // under that name.
        EXPECT_EQ(Text(loaded.GetAttribute("Preset", "")), c.name);
    }
}

TEST_F(CategorizerTest, SavingAnExistingNameReplacesTheFileAndKeepsOneRecord)
{
    MCategorizer categorizer(Folder());
    AddCategories(categorizer);
    Save(categorizer, "Lead", {1, 0, 0});
    MXMLItem second;
    Settings(second, "Second");
    second.SetAttribute("Extra", "new");
    // Names match ignoring letter case, so LEAD replaces the record of Lead, which keeps its first
    // spelling and takes the new masks. The file is written under the new spelling, so both files
    // stay in the folder.
    categorizer.SaveItem("LEAD", Values({2, 1, 1}), MCategoryItemInfo(), second);

    EXPECT_EQ(ItemNames(categorizer), std::vector<std::string>{"Lead"});
    EXPECT_EQ(categorizer.GetItem(0).masks, Masks({2, 1, 1}));
    EXPECT_NE(ReadFile("LEAD").find("Extra=\"new\""), std::string::npos);
    EXPECT_EQ(Names("."), (std::vector<std::string>{"LEAD", "Lead", "cache.dat"}));
}

TEST_F(CategorizerTest, KeyedItemFileIsBlowfishOverZlibAndLoadsBack)
{
    // With a key, item files are enciphered. The third argument becomes the index's Version
    // attribute, as IndexListsItemsByName shows.
    MCategorizer categorizer(Folder(), "sesame", "2.1");
    AddCategories(categorizer);
    MXMLItem element;
    Settings(element, "Secret");
    categorizer.SaveItem("Secret.preset", Values({1, 1, 1}), MCategoryItemInfo(), element);

    // Undone layer by layer: our cipher stream, then zlib's own inflate.
    const std::string file = ReadFile("Secret.preset");
    // The file must not start as plain XML.
    EXPECT_NE(file.rfind("<?xml", 0), 0u);
    MMemoryStream source;
    FillStream(source, file);
    // Deciphering with the same key gives zlib data, which zlib's inflate turns into exactly the
    // element's text; the element is deflated first and then enciphered.
    MBlowfishStream cipher(&source, MBufferingStream::kReading);
    cipher.SetKey("sesame");
    std::string deciphered(file.size(), '\0');
    // The cipher keeps the length, so the whole file deciphers into as many bytes.
    ASSERT_EQ(cipher.Read(deciphered.data(), int32_t(deciphered.size())), int32_t(file.size()));
    std::string text;
    ASSERT_TRUE(Inflate(deciphered, text));
    EXPECT_EQ(text, WriteText(element, true));

    MXMLItem loaded;
    categorizer.LoadItem("Secret.preset", loaded);
    EXPECT_EQ(WriteText(loaded, true), WriteText(element, true));

    // A plain item file still loads through the fallback.
    MCategorizer plain(Folder());
    Save(plain, "Plain.xml", {});
    // The keyed categorizer also reads the file that the unkeyed one wrote.
    categorizer.LoadItem("Plain.xml", loaded);
    EXPECT_EQ(Text(loaded.GetAttribute("Preset", "")), "Plain.xml");
}

// A keyed item file is compressed data: one that unpacks past what
// compressed data may is refused for its size and leaves the element, and
// an item that large is refused when saved, before its file is written.
TEST_F(CategorizerTest, AKeyedItemPastWhatCompressedDataMayUnpackToIsRefused)
{
    const std::string refusal = "The compressed data unpacks to more than 8 MB; it is refused.";
    {
        MFileStream file(FromUTF8(Path("Large.preset")), MFileStream::kWrite | MFileStream::kCreate);
        MBlowfishStream cipher(&file, MBufferingStream::kWriting);
        cipher.SetKey("sesame");
        // 8 MB plus one blank inside the element, deflated so the file itself stays small. It is
        // written with the same cipher and key the categorizer uses, without SaveItem.
        const std::string deflated = Deflate("<Large>" + std::string((size_t(8) << 20) + 1, ' ') + "</Large>");
        cipher.Write(deflated.data(), int32_t(deflated.size()));
        cipher.Finish();
        file.Close();
    }
    MCategorizer categorizer(Folder(), "sesame");
    AddCategories(categorizer);
    MXMLItem element;
    Settings(element, "Kept");
    EXPECT_EQ(Text(Thrown([&] { categorizer.LoadItem("Large.preset", element); }).GetMessage()), refusal);
    // The refused load leaves the element as Settings made it.
    EXPECT_EQ(Text(element.GetAttribute("Preset", "")), "Kept");

    const std::string longText((size_t(8) << 20) + 1, 't');
    // Text of 8 MB plus one byte makes the document too large. The refusal comes before any file
    // is written, so only Large.preset remains and no record is added.
    element.text = MString::From8Bit(longText.data(), int32_t(longText.size()));
    EXPECT_EQ(Text(Thrown([&] { categorizer.SaveItem("Larger.preset", Values({}), MCategoryItemInfo(), element); })
                       .GetMessage()),
              "The document would be larger than 8 MB; it is not written.");
    EXPECT_EQ(Names("."), std::vector<std::string>{"Large.preset"});
    EXPECT_EQ(categorizer.GetItemCount(), 0);
}

TEST_F(CategorizerTest, DamagedItemFileThrowsAndLeavesTheElement)
{
    struct Case {
        const char* label;
        std::string bytes;
    };
    // Each case must throw with a message. "cut zlib" keeps only the first 6 bytes of a valid
    // deflate stream, and "binary" holds a zero byte and stray angle brackets.
    const Case cases[] = {
        {"empty", ""},
        {"no markup", "just some words"},
        {"unclosed", "<?xml version=\"1.0\"?><Settings a=\"1"},
        {"cut zlib", Deflate("<Settings a=\"1\"/>").substr(0, 6)},
        {"binary", std::string("\x00\xFF\x10<\x01>", 6)},
    };
    MCategorizer categorizer(Folder());
    for (const Case& c : cases) {
        WriteFile("damaged", c.bytes);
        MXMLItem element;
        Settings(element, "Kept");
        const std::string before = WriteText(element, true);
        const MException thrown = Thrown([&] { categorizer.LoadItem("damaged", element); });
        EXPECT_FALSE(thrown.GetMessage().IsEmpty()) << c.label;
        // A failed load must leave the element exactly as it was, compared as text.
        EXPECT_EQ(WriteText(element, true), before) << c.label;
    }
    MXMLItem element;
    // A missing file names its full path in the message.
    EXPECT_EQ(Text(Thrown([&] { categorizer.LoadItem("missing", element); }).GetMessage()),
              "File \"" + Path("missing") + "\" could not be open. Make sure it exists.");
}

// ---- Names and folders --------------------------------------------------------------------

TEST_F(CategorizerTest, HostileItemNamesAreRejected)
{
    MakeFolder("store");
    MakeFolder("store/sub");
    WriteFile("outside.xml", "<Outside/>");
    // Three units with a zero in the middle; the categorizer must refuse such a name.
    const char16_t withZero[] = {u'a', 0, u'b'};
    struct Case {
        const char* label;
        MString name;
    };
    // Names that would leave the folder through parent steps with either separator, absolute or
    // home paths, or that would overwrite the index in any letter case or through a dot, must be
    // refused with the same message by both save and load.
    const Case cases[] = {
        {"empty", ""},
        {"parent", "../outside.xml"},
        {"parent later", "sub/../../outside.xml"},
        {"parent at the end", "sub/.."},
        {"only parent", ".."},
        {"backslash parent", "..\\outside.xml"},
        {"backslash inside", "sub\\..\\..\\outside.xml"},
        {"absolute", MString(FromUTF8(Path("outside.xml")))},
        {"root", "/"},
        {"backslash root", "\\etc\\passwd"},
        {"home", "~"},
        {"home path", "~/outside.xml"},
        {"zero unit", MString(withZero, 3)},
        {"the index", "cache.dat"},
        {"the index in other case", "Cache.DAT"},
        {"the index through a dot", "./cache.dat"},
        {"only separators and dots", "./."},
    };
    // The categorizer's folder is store, so outside.xml lies just outside it.
    MCategorizer categorizer(FromUTF8(Path("store")));
    Save(categorizer, "kept.xml", {});
    const std::string cacheBefore = ReadFile("store/cache.dat");
    for (const Case& c : cases) {
        const std::string message = "Invalid item name \"" + Text(c.name) +
                                    "\": an item must be a file inside the categorizer's folder.";
        MXMLItem element;
        Settings(element, "Hostile");
        EXPECT_EQ(Text(Thrown([&] { categorizer.SaveItem(c.name, Values({}), MCategoryItemInfo(), element); })
                           .GetMessage()),
                  message)
            << c.label;
        EXPECT_EQ(Text(Thrown([&] { categorizer.LoadItem(c.name, element); }).GetMessage()), message) << c.label;
    }
    // After all cases nothing outside or inside the folder has changed, the index is byte for byte
    // the same, and only kept.xml is recorded.
    EXPECT_EQ(ReadFile("outside.xml"), "<Outside/>");
    EXPECT_EQ(Names("."), (std::vector<std::string>{"outside.xml", "store"}));
    EXPECT_EQ(Names("store"), (std::vector<std::string>{"cache.dat", "kept.xml", "sub"}));
    EXPECT_EQ(ReadFile("store/cache.dat"), cacheBefore);
    EXPECT_EQ(ItemNames(categorizer), std::vector<std::string>{"kept.xml"});
}

TEST_F(CategorizerTest, WithoutAFolderFilesGoToTheUserDataFolder)
{
    // XDG_DATA_HOME points into the temporary folder, so the default folder is created there. The
    // current folder is changed to show that nothing lands in it.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", Path("data").c_str());
    MakeFolder("current");
    {
        const ScopedCurrentFolder current(Path("current"));
        MCategorizer categorizer;
        Save(categorizer, "Default.xml", {});
        MXMLItem loaded;
        categorizer.LoadItem("Default.xml", loaded);
        EXPECT_EQ(Text(loaded.GetAttribute("Preset", "")), "Default.xml");
        // Without a folder, the index lies in a subfolder of XDG_DATA_HOME named for the
        // application.
        EXPECT_EQ(Text(categorizer.GetCachePath()), Path("data/Vantrel/cache.dat"));
    }
    EXPECT_EQ(Names("data/Vantrel"), (std::vector<std::string>{"Default.xml", "cache.dat"}));
    EXPECT_TRUE(Names("current").empty());
}

TEST_F(CategorizerTest, RelativeFolderIsRefused)
{
    struct Case {
        const char* label;
        const char* folder;
        std::string message;
    };
    const Case cases[] = {
        {"relative folder", "presets", "The categorizer's folder \"presets\" is not an absolute path."},
        {"dot folder", ".", "The categorizer's folder \".\" is not an absolute path."},
    };
    // The current folder is root, so a relative folder would resolve inside it; the empty listing
    // afterwards shows nothing was created.
    const ScopedCurrentFolder current(root);
    for (const Case& c : cases) {
        MCategorizer categorizer(c.folder);
        MXMLItem element;
        Settings(element, "Nowhere");
        EXPECT_EQ(Text(Thrown([&] { categorizer.SaveItem("item.xml", Values({}), MCategoryItemInfo(), element); })
                           .GetMessage()),
                  c.message)
            << c.label;
        EXPECT_EQ(Text(Thrown([&] { categorizer.LoadItem("item.xml", element); }).GetMessage()), c.message)
            << c.label;
        // SaveCache alone is refused the same way, and no item is recorded by the failed saves.
        EXPECT_EQ(Text(Thrown([&] { categorizer.SaveCache(); }).GetMessage()), c.message) << c.label;
        EXPECT_EQ(categorizer.GetItemCount(), 0) << c.label;
        EXPECT_TRUE(Names(".").empty()) << c.label;
    }
}

// ---- Failed saves ----------------------------------------------------------------------------

TEST_F(CategorizerTest, SaveIntoARemovedFolderIsReported)
{
    MakeFolder("store");
    MCategorizer categorizer(FromUTF8(Path("store")));
    Save(categorizer, "first", {});
    ASSERT_EQ(remove(Path("store/first").c_str()), 0);
    ASSERT_EQ(remove(Path("store/cache.dat").c_str()), 0);
    // The categorizer still names a folder that no longer exists.
    ASSERT_EQ(rmdir(Path("store").c_str()), 0);

    MXMLItem element;
    Settings(element, "second");
    const MException thrown =
        Thrown([&] { categorizer.SaveItem("second", Values({}), MCategoryItemInfo(), element); });
    // Opening the file fails with kStreamSetup. The folder is not created again, and the old
    // record stays.
    EXPECT_EQ(thrown.GetCode(), MException::kStreamSetup);
    EXPECT_EQ(ItemNames(categorizer), std::vector<std::string>{"first"});
    EXPECT_TRUE(Names(".").empty());
}

TEST_F(CategorizerTest, FullDiskKeepsTheOldItemFileAndRecord)
{
    MCategorizer categorizer(Folder());
    AddCategories(categorizer);
    Save(categorizer, "Big.xml", {1, 1, 1});
    const std::string oldFile = ReadFile("Big.xml");
    const std::string oldCache = ReadFile("cache.dat");

    MXMLItem element;
    Settings(element, "Big");
    // 4000 sub-elements make the document far larger than the 16 KB limit set below.
    for (int i = 0; i < 4000; ++i)
        element.AddSubItem("Point")->SetAttribute("Value", i);
    {
        // FileSizeLimit caps file size for this scope, so writing fails partway with kStreamData.
        FileSizeLimit limit(16 * 1024);
        const MException thrown =
            Thrown([&] { categorizer.SaveItem("Big.xml", Values({2, 2, 2}), MCategoryItemInfo(), element); });
        EXPECT_EQ(thrown.GetCode(), MException::kStreamData);
    }
    // The old file and index keep their bytes, the record keeps its masks, and no extra file is
    // left in the folder.
    EXPECT_EQ(ReadFile("Big.xml"), oldFile);
    EXPECT_EQ(ReadFile("cache.dat"), oldCache);
    EXPECT_EQ(categorizer.GetItem(0).masks, Masks({1, 1, 1}));
    EXPECT_EQ(Names("."), (std::vector<std::string>{"Big.xml", "cache.dat"}));
}

TEST_F(CategorizerTest, FailedIndexIsReportedWithTheItemSaved)
{
    MakeFolder("cache.dat");  // the index cannot replace a folder
    MCategorizer categorizer(Folder());
    MXMLItem element;
    Settings(element, "Saved");
    // The item file is written and recorded before the index fails. The exception reports the
    // index while the item stays saved.
    EXPECT_EQ(Thrown([&] { categorizer.SaveItem("Saved.xml", Values({}), MCategoryItemInfo(), element); }).GetCode(),
              MException::kStreamSetup);
    EXPECT_EQ(ReadFile("Saved.xml"), WriteText(element, false));
    EXPECT_EQ(ItemNames(categorizer), std::vector<std::string>{"Saved.xml"});
    EXPECT_EQ(Names("."), (std::vector<std::string>{"Saved.xml", "cache.dat"}));
}

// ---- The index -------------------------------------------------------------------------------

TEST_F(CategorizerTest, IndexListsItemsByNameWithTimeAndMasks)
{
    // No key is given, and the version 8.10 goes into the index's Version attribute.
    MCategorizer categorizer(Folder(), MString(), "8.10");
    AddCategories(categorizer);
    Save(categorizer, "b", {1, 2, 4});
    Save(categorizer, "A", {0, ~uint64_t(0), 0x8000000000000000u});
    // Items come in name order ignoring letter case, and masks are written as signed 64-bit
    // numbers, so ~0 shows as -1 and the top bit alone as -9223372036854775808. Both items get the
    // same Time, which the next test reads back as MDateTime().
    EXPECT_EQ(CacheText(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Cache Version=\"8.10\">"
              "<Item C0=\"0\" C1=\"-1\" C2=\"-9223372036854775808\" Name=\"A\" Time=\"1980-01-01 00:00:00\"/>\n"
              "<Item C0=\"1\" C1=\"2\" C2=\"4\" Name=\"b\" Time=\"1980-01-01 00:00:00\"/>\n</Cache>\n");
}

TEST_F(CategorizerTest, IndexAttributesComeInNameOrder)
{
    MCategorizer categorizer(Folder());
    for (int i = 0; i < 11; ++i)
        categorizer.AddCategory(MString("K") + MString::FromInteger(i), List({"V"}), 0);
    Save(categorizer, "x", {});
    MXMLItem index;
    ASSERT_TRUE(LoadText(index, CacheText()));
    ASSERT_EQ(index.GetSubItemCount(), 1);
    // Attribute names sort as text, so C10 comes between C1 and C2.
    EXPECT_EQ(AttributeTexts(*index.GetSubItem(0)),
              (std::vector<std::string>{"C0=0", "C1=0", "C10=0", "C2=0", "C3=0", "C4=0", "C5=0", "C6=0", "C7=0",
                                        "C8=0", "C9=0", "Name=x", "Time=1980-01-01 00:00:00"}));
}

TEST_F(CategorizerTest, IndexLoadsBackIntoAnotherCategorizer)
{
    MCategorizer saved(Folder());
    AddCategories(saved);
    Save(saved, "Pad", {4, 1, 6});
    Save(saved, "bass", {1, 0, 0});
    Save(saved, "Lead", {2, 2, ~uint64_t(0)});

    MCategorizer loaded(Folder());
    AddCategories(loaded);
    // Without an argument LoadCache reads cache.dat from the folder, and the items arrive in the
    // same order with the same masks.
    loaded.LoadCache();
    ASSERT_EQ(ItemNames(loaded), ItemNames(saved));
    for (int32_t i = 0; i < loaded.GetItemCount(); ++i) {
        EXPECT_EQ(loaded.GetItem(i).masks, saved.GetItem(i).masks) << i;
        EXPECT_EQ(loaded.GetItem(i).time, MDateTime()) << i;
    }
}

// An index of three categories past what compressed data may unpack to
// (2,200 items in sub-folders, names of 4,000 bytes: written plain) is read
// back whole: every item with every tag. (Indexes of up to 100,000 items,
// and the time a load takes, are in bench/categorizer_bench.cpp.)
TEST_F(CategorizerTest, AnIndexPastWhatCompressedDataMayUnpackToReadsBackWhole)
{
    constexpr int32_t kItems = 2200;
    // Masks stay within each category's values: Type 1 to 15, Mood 1 to 7, Use 0 to 7.
    auto masks = [](int32_t i) { return Masks({uint64_t(i % 15 + 1), uint64_t(i % 7 + 1), uint64_t(i % 8)}); };
    // "000000 nnn…/nnn….activepreset", in the order of their numbers.
    std::string name = std::string(6, '0') + " " + std::string(2000, 'n') + "/" + std::string(1980, 'n') +
                       ".activepreset";
    // Writes i into the six leading digits of the shared name, so names sort in number order; each
    // name is about 4,000 bytes and the path has one folder part.
    auto nameOf = [&name](int32_t i) {
        for (int32_t digit = 5, rest = i; digit >= 0; --digit, rest /= 10)
            name[size_t(digit)] = char('0' + rest % 10);
        return MString::From8Bit(name.data(), int32_t(name.size()));
    };
    // The records the categorizer holds, as an index of them gives them.
    MXMLItem records;
    records.name = "Cache";
    for (int32_t i = 0; i < kItems; ++i) {
        MXMLItem* record = records.AddSubItem("Item");
        record->SetAttribute("Name", nameOf(i));
        for (int32_t c = 0; c < 3; ++c)
            record->SetAttribute(MString("C") + MString::FromInteger(c), static_cast<long long>(masks(i)[size_t(c)]));
    }
    MMemoryStream recorded;
    // The records are written as XML into memory and read back with LoadCache on that stream,
    // which takes plain XML as IndexReadingToleratesWhatItCanTrust shows.
    records.Write(recorded, true, "utf-8");
    recorded.Seek(0, MStream::kFromStart);
    MCategorizer writer(Folder());
    AddCategories(writer);
    writer.LoadCache(recorded);
    ASSERT_EQ(writer.GetItemCount(), kItems);
    // One more saved: the categorizer writes the whole index.
    Save(writer, "~last.activepreset", {1, 2, 3});
    // An index this large is written without compression, so the file starts with the XML
    // declaration.
    EXPECT_EQ(ReadFile("cache.dat").rfind("<?xml", 0), 0u) << "written plain";

    MCategorizer reader(Folder());
    AddCategories(reader);
    reader.LoadCache();
    ASSERT_EQ(reader.GetItemCount(), kItems + 1);
    int32_t wrong = 0;
    for (int32_t i = 0; i < kItems; ++i)
        wrong += reader.GetItem(i).name != nameOf(i) || reader.GetItem(i).masks != masks(i);
    EXPECT_EQ(wrong, 0);
    // The name starting with ~ sorts after the digit names, so it comes last.
    EXPECT_EQ(Text(reader.GetItem(kItems).name), "~last.activepreset");
    EXPECT_EQ(reader.GetItem(kItems).masks, Masks({1, 2, 3}));
}

TEST_F(CategorizerTest, DamagedIndexThrowsAndKeepsTheItems)
{
    struct Case {
        const char* label;
        std::string bytes;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // Each case must throw: bytes that are not a complete zlib stream, words without markup, a
    // wrong root, an item without a name or leaving the folder, a mask that is not a whole number
    // or does not fit 64 bits, an empty mask, and a time without its blank.
    const Case cases[] = {
        {"empty", ""},
        {"random bytes", std::string("\x9C\x78\x01\x02\xFF\xFE", 6)},
        {"cut zlib", Deflate(head + "<Cache><Item Name=\"a\"/></Cache>").substr(0, 12)},
        {"zlib of words", Deflate("no markup here")},
        {"other root", Deflate(head + "<Presets/>")},
        {"item without name", Deflate(head + "<Cache><Item C0=\"1\"/></Cache>")},
        {"item leaving the folder", Deflate(head + "<Cache><Item Name=\"../../etc/passwd\"/></Cache>")},
        {"absolute item", Deflate(head + "<Cache><Item Name=\"/etc/passwd\"/></Cache>")},
        {"mask with letters", Deflate(head + "<Cache><Item Name=\"a\" C0=\"12x\"/></Cache>")},
        {"mask too large", Deflate(head + "<Cache><Item Name=\"a\" C1=\"99999999999999999999\"/></Cache>")},
        {"empty mask", Deflate(head + "<Cache><Item Name=\"a\" C2=\"\"/></Cache>")},
        {"time without blank", Deflate(head + "<Cache><Item Name=\"a\" Time=\"1980-01-01\"/></Cache>")},
    };
    MCategorizer categorizer(Folder());
    AddCategories(categorizer);
    // The record is saved once, and then each case overwrites cache.dat and reloads. The
    // categorizer must keep the record with its masks after each failure.
    Save(categorizer, "kept", {1, 2, 3});
    for (const Case& c : cases) {
        WriteFile("cache.dat", c.bytes);
        const MException thrown = Thrown([&] { categorizer.LoadCache(); });
        EXPECT_FALSE(thrown.GetMessage().IsEmpty()) << c.label;
        EXPECT_EQ(ItemNames(categorizer), std::vector<std::string>{"kept"}) << c.label;
        EXPECT_EQ(categorizer.GetItem(0).masks, Masks({1, 2, 3})) << c.label;
    }
}

TEST_F(CategorizerTest, IndexReadingToleratesWhatItCanTrust)
{
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> names;
        MCategoryMasks firstMasks;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // Plain XML loads as well as compressed. A missing mask is 0 and -1 sets all bits, masks past
    // the categories are ignored even with junk text, a name repeated in any letter case keeps the
    // last record, and other elements are skipped with items sorted by name.
    const Case cases[] = {
        {"plain XML", head + "<Cache><Item Name=\"p\" C0=\"3\"/></Cache>", {"p"}, Masks({3})},
        {"missing masks are 0", head + "<Cache><Item Name=\"m\" C1=\"-1\"/></Cache>", {"m"},
         Masks({0, ~uint64_t(0), 0})},
        {"masks beyond the categories", head + "<Cache><Item Name=\"e\" C7=\"junk\"/></Cache>", {"e"}, Masks({})},
        {"a name twice keeps the last", head + "<Cache><Item Name=\"d\" C0=\"1\"/><Item Name=\"D\" C0=\"2\"/></Cache>",
         {"D"}, Masks({2})},
        {"other elements ignored", head + "<Cache><Note/><Item Name=\"z\"/><Item Name=\"a\"/></Cache>",
         {"a", "z"}, Masks({})},
        {"no items", head + "<Cache Version=\"1\"/>", {}, Masks({})},
    };
    for (const Case& c : cases) {
        MCategorizer categorizer(Folder());
        AddCategories(categorizer);
        MMemoryStream stream;
        FillStream(stream, c.text);
        categorizer.LoadCache(stream);
        EXPECT_EQ(ItemNames(categorizer), c.names) << c.label;
        if (!c.names.empty()) {
            // Only the first item's masks are checked.
            EXPECT_EQ(categorizer.GetItem(0).masks, c.firstMasks) << c.label;
        }
    }
}

}  // namespace

namespace {

// ---- Reading the folder -------------------------------------------------------------

TEST_F(CategorizerTest, ReadFolderListsTheFolderFilesOfTheExtensionWithTheIndexMasks)
{
    MCategorizer writer(Folder());
    AddCategories(writer);
    Save(writer, "Warm.activepreset", {2, 1, 0});
    Save(writer, "Cold.activepreset", {4, 0, 0});
    // Written directly, so the index does not know this file, and its upper-case extension must
    // still match.
    WriteFile("Loud.ACTIVEPRESET", "<ActivePreset/>");
    WriteFile("Warm.png", "picture");
    WriteFile("notes.txt", "text");
    // Folders are skipped even when named with the extension, and files inside subfolders are not
    // listed.
    MakeFolder("Folder.activepreset");
    MakeFolder("Sub");
    WriteFile("Sub/Deep.activepreset", "<ActivePreset/>");

    MCategorizer categorizer(Folder());
    AddCategories(categorizer);
    // Lists the folder's files whose extension matches ignoring letter case, taking masks from the
    // index that the other categorizer wrote.
    categorizer.ReadFolder("activepreset");
    EXPECT_EQ(ItemNames(categorizer), (std::vector<std::string>{"Cold.activepreset", "Loud.ACTIVEPRESET",
                                                                 "Warm.activepreset"}));
    // The index lends the masks of the files it records; a file it does not
    // know has none.
    EXPECT_EQ(categorizer.GetItem(categorizer.FindItem("Warm.activepreset")).masks, Masks({2, 1, 0}));
    EXPECT_EQ(categorizer.GetItem(categorizer.FindItem("Loud.ACTIVEPRESET")).masks, Masks({}));

    // A removed file leaves the list, even while the index still records it.
    std::remove(Path("Cold.activepreset").c_str());
    // Reading again builds the list from the folder once more.
    categorizer.ReadFolder("activepreset");
    EXPECT_EQ(ItemNames(categorizer), (std::vector<std::string>{"Loud.ACTIVEPRESET", "Warm.activepreset"}));

    // Without an extension every file of the folder but the index.
    categorizer.ReadFolder();
    EXPECT_EQ(ItemNames(categorizer), (std::vector<std::string>{"Loud.ACTIVEPRESET", "notes.txt",
                                                                 "Warm.activepreset", "Warm.png"}));
}

TEST_F(CategorizerTest, ReadFolderWithoutAUsableIndexOrFolder)
{
    WriteFile("One.activepreset", "<ActivePreset/>");
    // An unreadable index does not stop ReadFolder: the files are still listed, with zero masks.
    WriteFile("cache.dat", "not an index");
    MCategorizer categorizer(Folder());
    AddCategories(categorizer);
    categorizer.ReadFolder("activepreset");
    EXPECT_EQ(ItemNames(categorizer), (std::vector<std::string>{"One.activepreset"}));
    EXPECT_EQ(categorizer.GetItem(0).masks, Masks({}));

    MCategorizer missing(At("no such folder"));
    // A folder that does not exist leaves the list empty without throwing.
    missing.ReadFolder("activepreset");
    EXPECT_EQ(missing.GetItemCount(), 0);
}

} // namespace
