#include "io/MCategorizer.h"

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MSortedArray.h"
#include "io/MCryptoStream.h"
#include "io/MFile.h"
#include "io/MFilePlatform.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MMLParser.h"
#include "io/MModule.h"
#include "io/MXmlAttributeNames.h"
#include "io/MXMLItem.h"
#include "io/MZLibStream.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

namespace {

constexpr const char* kCacheName = "cache.dat";

bool IsSeparator(char16_t unit)
{
    return unit == u'/' || unit == u'\\';
}

// True when the name is a relative path that stays inside the folder it is
// joined to: no root or home prefix, no ".." component (the file layer also
// reads "\" as a separator), no zero unit, and not the index's own name.
bool IsInsideFolder(const MString& name)
{
    const int32_t length = name.GetLength();
    if (length == 0 || IsSeparator(name[0]) || (name[0] == u'~' && (length == 1 || IsSeparator(name[1]))))
        return false;
    int32_t componentStart = 0;
    int32_t components = 0;
    bool lastIsIndex = false;
    for (int32_t i = 0; i <= length; ++i) {
        if (i < length && name[i] == 0)
            return false;
        if (i < length && !IsSeparator(name[i]))
            continue;
        const MString component = name.Mid(componentStart, i - componentStart);
        componentStart = i + 1;
        if (component == "..")
            return false;
        if (component.IsEmpty() || component == ".")
            continue;
        ++components;
        lastIsIndex = MString::CompareNoCase(component, kCacheName) == 0;
    }
    return components > 1 || (components == 1 && !lastIsIndex);
}

// A name the markup tokenizer reads back as one name: no blanks or control
// characters and none of the characters that end or quote a name.
bool IsStorableXMLName(const MString& name)
{
    if (name.IsEmpty())
        return false;
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        const char16_t unit = name[i];
        if (unit <= u' ' || unit == u'<' || unit == u'>' || unit == u'"' || unit == u'\'' || unit == u'/' ||
            unit == u'!' || unit == u'=' || unit == u'?' || unit == u'&')
            return false;
    }
    return true;
}

MString MaskAttributeName(int32_t category)
{
    MString name("C");
    name += MString::FromInteger(category);
    return name;
}

// A signed decimal 64-bit number and nothing else.
bool ParseMask(const MString& text, uint64_t& mask)
{
    char digits[24];
    const int32_t length = text.GetLength();
    if (length == 0 || length >= int32_t(sizeof digits))
        return false;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        if (unit > 0x7F)
            return false;
        digits[i] = char(unit);
    }
    int64_t value = 0;
    const std::from_chars_result result = std::from_chars(digits, digits + length, value);
    if (result.ec != std::errc() || result.ptr != digits + length)
        return false;
    mask = uint64_t(value);
    return true;
}

// The item file is replaced only once it is complete: the file stream writes
// aside and renames on Close.
constexpr int32_t kCreateMode = MFileStream::kWrite | MFileStream::kCreate;

using ItemRecords = std::vector<std::unique_ptr<MCategorizer::Item>>;

// The attributes of an index record, found in one pass over a record's own.
enum : int32_t { kNameAttribute = 0, kTimeAttribute = 1, kMaskAttributes = 2 };
constexpr int32_t kRecordAttributes = kMaskAttributes + MCategorizer::kMaxCategories;

const MXmlAttributeNames& RecordAttributeNames()
{
    static const MXmlAttributeNames names{"name", "time", "c0", "c1", "c2",  "c3",  "c4",  "c5",  "c6",
                                          "c7",   "c8",   "c9", "c10", "c11", "c12", "c13", "c14", "c15"};
    return names;
}

// The records sorted by name ignoring case, one per name: of the records of
// one name the last when keepLast, else the first. One sort where an
// insertion of each record in order cost the square of the count, and none
// for records in order already, as the index is written.
MList<MCategorizer::Item> SortedByName(ItemRecords& records, bool keepLast)
{
    const auto before = [](const auto& a, const auto& b) { return MString::CompareNoCase(a->name, b->name) < 0; };
    if (!std::is_sorted(records.begin(), records.end(), before))
        std::stable_sort(records.begin(), records.end(), before);
    MList<MCategorizer::Item> items;
    for (size_t first = 0; first < records.size();) {
        size_t end = first + 1;
        while (end < records.size() && MString::CompareNoCase(records[first]->name, records[end]->name) == 0)
            ++end;
        items.Add(std::move(records[keepLast ? end - 1 : first]));
        first = end;
    }
    return items;
}

}  // namespace

MCategorizer::MCategorizer(const MString& folder, const MString& key, const MString& version)
    : fFolder(folder), fKey(key), fVersion(version)
{
}

void MCategorizer::SetMultipleChoice(int32_t index, bool multiple)
{
    MCheckIndex(index, fCategories.GetCount());
    fCategories[index]->multipleChoice = multiple;
}

int32_t MCategorizer::AddCategory(const MString& name, const MStringList& values, int32_t kind)
{
    if (fCategories.GetCount() >= kMaxCategories)
        MThrowFormatted(MException::kGeneral, "A categorizer holds at most {0} categories.", kMaxCategories);
    if (values.GetCount() > kMaxCategoryValues)
        MThrowFormatted(MException::kGeneral, "Category \"{0}\" has more than {1} values.", name, kMaxCategoryValues);
    // The element is named after the category without its blanks: that
    // name must be storable and must not meet another category's.
    const MString elementName = CategoryElementName(name);
    if (!IsStorableXMLName(elementName))
        MThrowFormatted(MException::kGeneral, "Category name \"{0}\" cannot be stored in XML.", name);
    for (const Category* category : fCategories) {
        if (MString::CompareNoCase(CategoryElementName(category->name), elementName) == 0)
            MThrowFormatted(MException::kGeneral, "Category \"{0}\" exists already.", name);
    }
    for (int32_t i = 0; i < values.GetCount(); ++i) {
        if (!IsStorableXMLName(values[i]))
            MThrowFormatted(MException::kGeneral, "Category value \"{0}\" cannot be stored in XML.", values[i]);
        for (int32_t j = 0; j < i; ++j) {
            if (MString::CompareNoCase(values[i], values[j]) == 0)
                MThrowFormatted(MException::kGeneral, "Category \"{0}\" has the value \"{1}\" twice.", name,
                                values[i]);
        }
    }
    auto category = std::make_unique<Category>();
    category->name = name;
    category->values = values;
    category->kind = kind;
    return fCategories.Add(std::move(category));
}

const MCategorizer::Category& MCategorizer::GetCategory(int32_t index) const
{
    MCheckIndex(index, fCategories.GetCount());
    return *fCategories[index];
}

const MCategorizer::Item& MCategorizer::GetItem(int32_t index) const
{
    MCheckIndex(index, fItems.GetCount());
    return *fItems[index];
}

int32_t MCategorizer::FindItem(const MString& name) const
{
    return fItems.FindSorted(name, MNoCaseOrder{});
}

MString MCategorizer::RequireFolder() const
{
    // Never the current folder: without a folder of its own the categorizer
    // keeps its files in the user's data folder.
    if (fFolder.IsEmpty())
        return MModule::GetDataPath_User(MString(), false);
    const bool home = fFolder[0] == u'~' && (fFolder.GetLength() == 1 || fFolder[1] == u'/');
    if (fFolder[0] != u'/' && !home)
        MThrowFormatted(MException::kGeneral, "The categorizer's folder \"{0}\" is not an absolute path.", fFolder);
    return fFolder;
}

MString MCategorizer::ItemPath(const MString& name) const
{
    const MString folder = RequireFolder();
    if (!IsInsideFolder(name))
        MThrowFormatted(MException::kGeneral,
                        "Invalid item name \"{0}\": an item must be a file inside the categorizer's folder.", name);
    return MFile::MakePath(folder, name);
}

MString MCategorizer::GetCachePath() const
{
    return JoinPath(RequireFolder(), kCacheName);
}

void MCategorizer::SaveCache(MStream& stream) const
{
    MXMLItem root;
    root.name = "Cache";
    root.SetAttribute("Version", fVersion);
    const int32_t categoryCount = fCategories.GetCount();
    for (const Item* item : fItems) {
        MXMLItem* entry = root.AddSubItem("Item");
        entry->SetAttribute("Name", item->name);
        entry->SetAttribute("Time", item->time.ToString());
        for (int32_t c = 0; c < categoryCount; ++c)
            entry->SetAttribute(MaskAttributeName(c), static_cast<long long>(item->masks[size_t(c)]));
    }
    // An index past what compressed data may unpack to goes plain, which
    // LoadCache reads as well.
    root.SaveCompressedOrPlain(stream, "utf-8");
}

void MCategorizer::SaveCache() const
{
    MFileStream file(GetCachePath(), kCreateMode);
    SaveCache(file);
    file.Close();
}

void MCategorizer::LoadCache()
{
    MFileStream file(GetCachePath(), MFileStream::kRead);
    LoadCache(file);
    file.Close();
}

void MCategorizer::LoadCache(MStream& stream)
{
    MXMLItem root;
    root.LoadCompressed(stream);
    if (MString::CompareNoCase(root.name, "Cache") != 0)
        ThrowMarkupError("The category index has no \"Cache\" element.");

    ItemRecords records;
    records.reserve(size_t(root.GetSubItemCount()));
    const int32_t categoryCount = fCategories.GetCount();
    MXMLItemIterator entries(&root, "Item");
    while (const MXMLItem* entry = entries.Next()) {
        auto item = std::make_unique<Item>();
        const MXmlFoundAttributes<kRecordAttributes> found(RecordAttributeNames(), *entry);
        const MAttribute* name = found[kNameAttribute];
        if (!name || !IsInsideFolder(name->value))
            ThrowMarkupError("The category index holds an item name that is no file inside its folder.");
        item->name = name->value;
        if (const MAttribute* time = found[kTimeAttribute]) {
            try {
                item->time = MDateTime::Parse(time->value);
            } catch (const MException&) {
                ThrowMarkupError("The category index holds an invalid time.");
            }
        }
        for (int32_t c = 0; c < categoryCount; ++c) {
            const MAttribute* mask = found[kMaskAttributes + c];
            if (mask && !ParseMask(mask->value, item->masks[size_t(c)]))
                ThrowMarkupError("The category index holds an invalid category mask.");
        }
        records.push_back(std::move(item));
    }
    // A name met twice keeps its last record.
    fItems = SortedByName(records, true);
}

void MCategorizer::ReadFolder(const MString& extension)
{
    const MString folder = RequireFolder();
    // The index only lends its masks; a missing or damaged one lends none.
    try {
        LoadCache();
    } catch (const MException&) {
        fItems.ClearPointerArray(false, false);
    }
    ItemRecords records;
    try {
        MFile::DirectoryIterator listing;
        listing.Open(folder, false, true, nullptr);
        MFile::DirectoryEntry entry;
        while (listing.Next(entry)) {
            if (!IsInsideFolder(entry.name) || entry.name.FindChar(u'/') >= 0 || entry.name.FindChar(u'\\') >= 0)
                continue;
            if (!extension.IsEmpty() &&
                MString::CompareNoCase(MFile::GetFileExtension(entry.name), extension) != 0)
                continue;
            auto item = std::make_unique<Item>();
            item->name = entry.name;
            const int32_t recorded = FindItem(entry.name);
            if (recorded >= 0) {
                item->masks = fItems[recorded]->masks;
                item->value = fItems[recorded]->value;
                item->time = fItems[recorded]->time;
            }
            records.push_back(std::move(item));
        }
    } catch (const MException&) {
        records.clear();
    }
    // Of names that differ in case only, the first listed stays.
    fItems = SortedByName(records, false);
}

void MCategorizer::WriteItemFile(const MString& path, const MXMLItem& element) const
{
    MFileStream file(path, kCreateMode);
    if (!fKey.IsEmpty()) {
        MBlowfishStream cipher(&file, MBufferingStream::kWriting);
        cipher.SetKey(fKey);
        element.SaveCompressed(cipher, "utf-8");
        cipher.Finish();
    } else {
        element.Write(file, false, "utf-8");
    }
    file.Close();
}

void MCategorizer::SaveItem(const MString& name, const MCategoryValues& values, const MCategoryItemInfo& info,
                            MXMLItem& element)
{
    const MString path = ItemPath(name);
    // The index with the item's record is made first: an index too large to
    // be read back refuses the item before anything is written.
    const int32_t existing = FindItem(name);
    const Item kept = existing >= 0 ? *fItems[existing] : Item();
    Item* record;
    if (existing >= 0) {
        record = fItems[existing];
    } else {
        auto created = std::make_unique<Item>();
        created->name = name;
        record = created.get();
        fItems.InsertSorted(std::move(created), MNoCaseOrder{});
    }
    record->masks = values.masks;
    record->value = values.value;
    MMemoryStream index;
    try {
        SaveCache(index);
        StoreCategoryState(*this, values.masks, element);
        StoreCategoryItemInfo(*this, info, element);
        WriteItemFile(path, element);
    } catch (...) {
        // The record follows the file only once the file is in place.
        if (existing >= 0)
            *record = kept;
        else
            fItems.RemoveAt(FindItem(name), false, true);
        throw;
    }
    MFileStream file(GetCachePath(), kCreateMode);
    file.Write(index.GetBytes(), int32_t(index.GetSize()));
    file.Close();
}

void MCategorizer::LoadItem(const MString& name, MXMLItem& element) const
{
    MFileStream file(ItemPath(name), MFileStream::kRead);
    MXMLItem loaded;
    bool loadedEnciphered = false;
    if (!fKey.IsEmpty()) {
        MZLibStream inflater;
        try {
            MBlowfishStream cipher(&file, MBufferingStream::kReading);
            cipher.SetKey(fKey);
            inflater.Init(&cipher, false, 100);
            inflater.SetOutputLimit(MZLibStream::kMaximumInflatedXML);
            loadedEnciphered = loaded.Load(inflater);
            // Reading to the end lets zlib check its trailer.
            char rest[256];
            while (loadedEnciphered && inflater.Read(rest, sizeof rest) > 0) {
            }
        } catch (const MException&) {
            loadedEnciphered = false;
        }
        // Too large is no sign of another form: it is refused as it is.
        if (inflater.IsOverLimit())
            inflater.ThrowOverLimit();
    }
    if (!loadedEnciphered) {
        // Not enciphered with this key (or no key): compressed or plain XML.
        file.Seek(0, MStream::kFromStart);
        loaded.LoadCompressed(file);
        if (loaded.name.IsEmpty())
            MThrow("The XML does not contain any elements.");
    }
    file.Close();
    XMLNodeCopy(element, loaded);
}

void MCategorizer::FilterItems(const MCategoryMasks& selection)
{
    for (Item* item : fItems)
        item->visible = true;
    const int32_t categoryCount = fCategories.GetCount();
    for (int32_t c = 0; c < categoryCount; ++c) {
        const uint64_t chosen = selection[size_t(c)];
        bool containsChosen = false;
        switch (fCategories[c]->kind) {
        case kMatchEqual:
            break;
        case kMatchEqualWhenChosen:
            if (chosen == 0)
                continue;
            break;
        case kMatchContainsChosen:
            if (chosen == 0)
                continue;
            containsChosen = true;
            break;
        default:
            continue;
        }
        for (Item* item : fItems) {
            const uint64_t mask = item->masks[size_t(c)];
            if (containsChosen ? (mask & chosen) != chosen : mask != chosen)
                item->visible = false;
        }
    }
}
