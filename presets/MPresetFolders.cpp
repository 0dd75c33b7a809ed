/*
 * Plain operations on a presets XML tree for the preset window. They count and filter the presets
 * found anywhere below a folder, build escaped folder-row markup, hand out unique list names,
 * toggle the favourite attribute, reorder presets within a folder or move them to another, and
 * summarise the authors. Presets and folders are told apart only by IsPresetElement and
 * IsDirectoryElement. MPresetNameSet keeps state between calls, because each TakeUniqueName adds
 * its result to the set.
 */
#include "presets/MPresetFolders.h"

#include "core/MArray.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "io/MXMLItem.h"
#include "presets/MPresetTree.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The same key for names that differ only in the case of ASCII letters.
std::u16string FoldAsciiCase(const MString& text)
{
    // Only the UTF-16 units A to Z are lowered and every other unit stays, so "Bass" and "BASS"
    // share a key but "É" and "é" do not.
    std::u16string folded;
    folded.reserve(size_t(text.GetLength()));
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t unit = text[i];
        folded += unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    }
    return folded;
}

bool FilterContains(const MString& text, const MString& pattern)
{
    return text.Find(pattern) >= 0;
}

template <class Visit>
void ForEachPresetBelow(const MXMLItem& folder, Visit&& visit)
{
    // The iterator takes a non-const item, hence the cast. Only preset elements reach visit;
    // nested folders are walked through.
    MXMLTreeIterator walk(const_cast<MXMLItem*>(&folder));
    while (MXMLItem* item = walk.Next())
        if (IsPresetElement(*item))
            visit(*item);
}

}  // namespace

bool PresetMatchesFilter(const MXMLItem& preset, const MString& filter)
{
    if (filter.IsEmpty())
        return true;
    // A missing "name" or "info" reads as empty.
    return FilterContains(preset.GetAttribute("name", MString()), filter) ||
           FilterContains(preset.GetAttribute("info", MString()), filter);
}

int32_t CountFolderPresets(const MXMLItem& folder, const MString& filter)
{
    int32_t count = 0;
    ForEachPresetBelow(folder, [&](const MXMLItem& preset) {
        if (PresetMatchesFilter(preset, filter))
            ++count;
    });
    return count;
}

MString FolderRowMarkup(const MString& name, int32_t count, bool selected)
{
    // The count is faded, as far as it stays readable on the current row too.
    const char* format = selected ? "<b>{0}</b> <alpha value=200><i>({1})" : "{0} <alpha value=200><i>({1})";
    // Only the name is escaped; the count goes in as formatted.
    return MStringFormatter::Format(MString(format), EscapeXMLText(name), count);
}

MString MPresetNameSet::NextName(const MString& name)
{
    if (name.IsEmpty())
        return "X";
    MString next = name;
    // Example: "Bass" becomes "Bass A", then "Bass B" and so on up to "Bass Z"; "Bass Z" ends
    // outside A to Y and becomes "Bass Z A".
    const char16_t last = name[name.GetLength() - 1];
    if (last >= u'A' && last <= u'Y') {
        next.Delete(name.GetLength() - 1, 1);
        next += char16_t(last + 1);
    } else {
        next += " A";
    }
    return next;
}

MString MPresetNameSet::TakeUniqueName(const MString& name, bool& changed)
{
    changed = false;
    MString unique = name;
    // Each name is folded and hashed once: every refresh of a list takes them all.
    for (int32_t changes = 0; !fNames.insert(FoldAsciiCase(unique)).second && changes < 100; ++changes) {
        unique = NextName(unique);
        changed = true;
    }
    return unique;
}

MXMLItem* FolderOfPreset(MXMLItem& preset)
{
    MXMLItem* item = &preset;
    while (MXMLItem* parent = item->GetParent()) {
        if (IsDirectoryElement(*parent))
            return parent;
        item = parent;
    }
    // A preset with no parent gives null; with no Directory ancestor, the topmost ancestor is
    // returned.
    return item == &preset ? nullptr : item;
}

int32_t IndexAmongFolderPresets(const MXMLItem& folder, const MXMLItem& preset)
{
    int32_t index = 0;
    // Only presets before the item are counted, so sub-folders in between do not shift the index;
    // -1 when the preset is not a direct child.
    for (const MXMLItem* item : folder.GetSubItems()) {
        if (item == &preset)
            return index;
        if (IsPresetElement(*item))
            ++index;
    }
    return -1;
}

void ToggleFavourite(MXMLItem& preset)
{
    if (preset.FindAttribute("Favourite"))
        preset.RemoveAttribute("Favourite");
    else
        preset.SetAttribute("Favourite", "1");
}

void MovePresetInFolder(MXMLItem& folder, int32_t from, int32_t to)
{
    folder.SortSubItemsByName();
    // The index of the first preset, or the sub-item count when the folder holds none.
    int32_t first = folder.GetSubItemCount();
    for (int32_t i = 0; i < folder.GetSubItemCount(); ++i)
        if (IsPresetElement(*folder.GetSubItem(i))) {
            first = i;
            break;
        }
    // Clamped into the presets, so a folder never moves.
    const int32_t last = std::max(first, folder.GetSubItemCount() - 1);
    // Example: two folders then three presets give first 2 and last 4; from 0 to 5 moves sub-item
    // 2 to position 4.
    folder.MoveSubItem(std::clamp(first + from, first, last), std::clamp(first + to, first, last));
}

void MovePresetToFolder(MXMLItem& preset, MXMLItem& folder)
{
    MXMLItem* parent = preset.GetParent();
    if (!parent)
        MThrow("The preset lies in no folder.");
    // A folder inside the preset would become its own descendant.
    for (const MXMLItem* item = &folder; item; item = item->GetParent())
        if (item == &preset)
            MThrow("A preset cannot be moved into itself.");
    int32_t index = 0;
    // The preset is one of its parent's sub-items, so this search ends.
    while (parent->GetSubItem(index) != &preset)
        ++index;
    // The removed node is owned here until the folder adopts it as its last sub-item.
    std::unique_ptr<MXMLItem> taken(RemoveXMLNodeAt(*parent, index, true, false));
    folder.AdoptSubItem(std::move(taken));
}

MString BuildAuthorsReport(const MXMLItem& folder)
{
    struct Author {
        MString name;
        int32_t count = 0;
    };
    std::map<std::u16string, Author> authors;
    const MString marker("Author: ");
    int32_t total = 0;
    int32_t undefined = 0;
    ForEachPresetBelow(folder, [&](const MXMLItem& preset) {
        ++total;
        const MString info = preset.GetAttribute("info", MString());
        const int32_t found = info.Find(marker);
        if (found < 0) {
            ++undefined;
            return;
        }
        const int32_t start = found + marker.GetLength();
        // Only the first "Author: " counts, and the name runs to the next line feed or the end:
        // "Pad\nAuthor: Ann\nwarm" gives "Ann".
        const int32_t end = info.FindChar(u'\n', start);
        const MString name = info.Mid(start, (end < 0 ? info.GetLength() : end) - start);
        // Keyed by the folded name, so "ann" and "Ann" add to one count under the first spelling
        // met.
        Author& author = authors[FoldAsciiCase(name)];
        if (author.count == 0)
            author.name = name;
        ++author.count;
    });
    std::vector<MString> lines;
    lines.reserve(authors.size());
    for (const auto& entry : authors) {
        MString line = entry.second.name;
        line += ": ";
        line += MString::FromInteger(entry.second.count);
        lines.push_back(line);
    }
    // The stable sort keeps the map's order for lines that differ only in case.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const MString& a, const MString& b) { return MString::CompareNoCase(a, b) < 0; });
    // Example: three presets, one without an author and two by Ann, give "Total: 3\nUndefined:
    // 1\n\nAnn: 2", with no line feed after the last line.
    MString report = MStringFormatter::Format(MString("Total: {0}\nUndefined: {1}\n"), total, undefined);
    report += "\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            report += "\n";
        report += lines[i];
    }
    return report;
}
