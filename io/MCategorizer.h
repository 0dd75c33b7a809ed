#pragma once
// The categorizer: a small database of saved settings files (its items) in
// one folder, each item tagged with values of up to 16 categories. This is its
// storage: the item files, the index "cache.dat" rewritten after every save,
// and the filtering of items by category.
//
// Item file: the caller's element with its "CategoryState" and
// "CategoryItemInfo" sub-elements, as indented "utf-8" XML; with a key text,
// Blowfish-CBC over zlib-compressed compact XML instead (unpacking to at
// most what compressed data may: a larger item is refused when saved). Index: zlib-compressed
// compact XML (plain once its text passes what compressed data may unpack
// to), root "Cache" with "Version" and one "Item" per record ("Name",
// "Time", and the masks as "C0", "C1", ...).
//
// Every file lies inside the folder given at construction (by default the
// user's data folder, never the current one): an item name is a relative path that stays
// inside it. Files are saved whole or not at all (written aside, then
// renamed), and every failure reaches the caller as an MException.

#include "core/MDateTime.h"
#include "core/MList.h"
#include "core/MString.h"
#include "core/MStringList.h"

#include <array>
#include <cstdint>

class MStream;
class MXMLItem;

// One 64-bit mask per category (bit i: the category's value i), or one
// selection per category.
using MCategoryMasks = std::array<uint64_t, 16>;

// What an item is saved with: its masks and the real value that travels with
// them.
struct MCategoryValues {
    MCategoryMasks masks{};
    double value = 0.5;
};

// The four information texts of an item.
struct MCategoryItemInfo {
    MString author;  // "Author"
    MString www;     // "WWW"
    MString email;   // "EMail"
    MString info;    // "Info"
};

class MCategorizer {
public:
    static constexpr int32_t kMaxCategories = 16;
    static constexpr int32_t kMaxCategoryValues = 64;

    // How a category's selection filters the items.
    enum : int32_t {
        kMatchEqual = 0,             // mask equals the selection, also a selection of 0
        kMatchEqualWhenChosen = 1,   // mask equals the selection; 0 selects every item
        kMatchContainsChosen = 2,    // mask holds every selected bit; 0 selects every item
    };

    struct Category {
        MString name;
        MStringList values;      // value i is bit i of a mask
        MStringList otherTexts;  // a second text list, kept for the editors
        int32_t kind = kMatchEqual;
        // The editors let the user choose several values (else exactly one).
        bool multipleChoice = false;
    };

    struct Item {
        MString name;  // the item file's path relative to the folder
        MCategoryMasks masks{};
        double value = 0.5;
        MDateTime time;  // 1980-01-01 00:00:00 for a record made here
        bool visible = false;
    };

    // folder: where the item files and the index live, an absolute path;
    // empty means the user's data folder (MModule::GetDataPath_User), found
    // when a file is first needed. A relative folder is refused when used.
    // An empty key stores item files as plain XML.
    explicit MCategorizer(const MString& folder = MString(), const MString& key = MString(),
                          const MString& version = MString());
    MCategorizer(const MCategorizer&) = delete;
    MCategorizer& operator=(const MCategorizer&) = delete;

    const MString& GetFolder() const { return fFolder; }
    const MString& GetKey() const { return fKey; }
    const MString& GetVersion() const { return fVersion; }

    // Appends a category; returns its index. Throws when there are 16
    // already, when it has more than 64 values, or when its name or a value
    // name could not be stored as an XML name or repeats another one.
    int32_t AddCategory(const MString& name, const MStringList& values, int32_t kind);
    int32_t GetCategoryCount() const { return fCategories.GetCount(); }
    // Throws "Index out of range." outside the list.
    void SetMultipleChoice(int32_t index, bool multiple);
    // Throws "Index out of range." outside the list.
    const Category& GetCategory(int32_t index) const;

    // The items, sorted by name ignoring case.
    int32_t GetItemCount() const { return fItems.GetCount(); }
    // Throws "Index out of range." outside the list.
    const Item& GetItem(int32_t index) const;
    // The index of the item of that name (ignoring case), or -1.
    int32_t FindItem(const MString& name) const;

    // The index file: JoinPath(folder, "cache.dat").
    MString GetCachePath() const;
    // Replaces the item list with the files in the folder itself (not its
    // sub-folders or the index) whose extension is the given one (ignoring
    // case; empty: every file). A file the index records keeps its masks;
    // the others have none. A folder that is missing or cannot be listed
    // gives an empty list.
    void ReadFolder(const MString& extension = MString());
    // Writes the index; a failure throws and leaves the old index.
    void SaveCache() const;
    // The index's bytes into a stream.
    void SaveCache(MStream& stream) const;
    // Replaces the item list with the records of the index file; a missing
    // or damaged index throws and leaves the list as it was.
    void LoadCache();
    // The same from a stream holding the index's bytes.
    void LoadCache(MStream& stream);

    // Stores the masks and the information into the element, writes the
    // element as the item's file, then records the item and rewrites the
    // index. Any failure throws: a failed item file leaves the old file and
    // the record as they were; a failed index leaves the old index, with the
    // item saved and recorded.
    void SaveItem(const MString& name, const MCategoryValues& values, const MCategoryItemInfo& info,
                  MXMLItem& element);
    // Replaces the element with the item file's document; on failure the
    // element stays as it was.
    void LoadItem(const MString& name, MXMLItem& element) const;

    // Sets every item's visible flag by the selection of each category.
    void FilterItems(const MCategoryMasks& selection);

private:
    // The folder, checked to be absolute; the user's data folder when none
    // was given.
    MString RequireFolder() const;
    // The item file's path; throws for a name that would leave the folder.
    MString ItemPath(const MString& name) const;
    void WriteItemFile(const MString& path, const MXMLItem& element) const;

    MList<Category> fCategories;
    MList<Item> fItems;
    MString fFolder;
    MString fKey;
    MString fVersion;
};

// The name of a category's element in "CategoryState": the category's name
// without blanks and control characters ("Sound Type" is "SoundType").
MString CategoryElementName(const MString& categoryName);
// The element's "CategoryState": one sub-element per category, named by
// CategoryElementName, with the attribute "1" named after each value whose
// bit is set.
void StoreCategoryState(const MCategorizer& categorizer, const MCategoryMasks& masks, MXMLItem& element);
// Bit i of a category's mask is set when its sub-element of "CategoryState"
// has an attribute named after value i; anything missing gives 0 and is
// made, empty, in the element.
void LoadCategoryState(const MCategorizer& categorizer, MCategoryMasks& masks, MXMLItem& element);
// The element's "CategoryItemInfo" with "Author", "WWW", "EMail" and "Info",
// also the empty ones.
void StoreCategoryItemInfo(const MCategorizer& categorizer, const MCategoryItemInfo& info, MXMLItem& element);
// The texts of "CategoryItemInfo" that it holds; the others (all of them
// without the element, which is then made empty) stay as they were.
void LoadCategoryItemInfo(const MCategorizer& categorizer, MCategoryItemInfo& info, MXMLItem& element);
// Author, then web address, e-mail address and information, each compared
// ignoring case: -1 or 1 at the first difference, else 0.
int CompareItemInfo(const MCategoryItemInfo& a, const MCategoryItemInfo& b);
