// The elements that describe an item inside its file: "CategoryState" (the
// item's masks) and "CategoryItemInfo" (its information texts).

#include "io/MCategorizer.h"

#include "io/MXMLItem.h"

namespace {

// Each info field pairs its attribute name with a pointer to the matching member, so storing,
// loading and comparing all walk the same four fields in the same order. That order decides which
// field CompareItemInfo looks at first.
constexpr const char* kStateName = "CategoryState";
constexpr const char* kInfoName = "CategoryItemInfo";

struct InfoField {
    const char* attribute;
    MString MCategoryItemInfo::*text;
};

constexpr InfoField kInfoFields[] = {
    {"Author", &MCategoryItemInfo::author},
    {"WWW", &MCategoryItemInfo::www},
    {"EMail", &MCategoryItemInfo::email},
    {"Info", &MCategoryItemInfo::info},
};

}  // namespace

MString CategoryElementName(const MString& categoryName)
{
    MString name = categoryName;
    name.RemoveBlanks();
    return name;
}

void StoreCategoryState(const MCategorizer& categorizer, const MCategoryMasks& masks, MXMLItem& element)
{
    MXMLItem* state = element.GetOrCreateSubItem(kStateName);
    // Old values are dropped first, so a bit cleared since the last save leaves no attribute
    // behind; without this it would read back as set.
    state->Clear();
    for (int32_t c = 0; c < categorizer.GetCategoryCount(); ++c) {
        const MCategorizer::Category& category = categorizer.GetCategory(c);
        // A plain add is enough because the state was just cleared: there is one sub-element per
        // category, in category order.
        MXMLItem* values = state->AddSubItem(CategoryElementName(category.name));
        const uint64_t mask = masks[size_t(c)];
        for (int32_t i = 0; i < category.values.GetCount(); ++i) {
            // i stays below 64 because a category holds at most 64 values. For example, a mask of
            // 0b101 with values A, B, C sets A="1" and C="1".
            if ((mask >> i) & 1)
                values->SetAttribute(category.values[i], "1");
        }
    }
}

void LoadCategoryState(const MCategorizer& categorizer, MCategoryMasks& masks, MXMLItem& element)
{
    // Zeroing first makes categories past the count, and values without an attribute, read as 0.
    masks.fill(0);
    // Missing elements are made empty, so the element holds the record's
    // shape after a read as after a write.
    MXMLItem* state = element.GetOrCreateSubItem(kStateName);
    for (int32_t c = 0; c < categorizer.GetCategoryCount(); ++c) {
        const MCategorizer::Category& category = categorizer.GetCategory(c);
        const MXMLItem* values = state->GetOrCreateSubItem(CategoryElementName(category.name));
        for (int32_t i = 0; i < category.values.GetCount(); ++i) {
            // Only the attribute's presence counts; its text is not looked at.
            if (values->FindAttribute(category.values[i]))
                masks[size_t(c)] |= uint64_t(1) << i;
        }
    }
}

void StoreCategoryItemInfo(const MCategorizer&, const MCategoryItemInfo& info, MXMLItem& element)
{
    MXMLItem* item = element.GetOrCreateSubItem(kInfoName);
    // Empty texts are written too, so a later load overwrites the caller's field with the empty
    // text.
    for (const InfoField& field : kInfoFields)
        item->SetAttribute(field.attribute, info.*field.text);
}

void LoadCategoryItemInfo(const MCategorizer&, MCategoryItemInfo& info, MXMLItem& element)
{
    // Loading can change the element: a missing "CategoryItemInfo" is created empty.
    const MXMLItem* item = element.GetOrCreateSubItem(kInfoName);
    for (const InfoField& field : kInfoFields)
        if (const MAttribute* attribute = item->FindAttribute(field.attribute))
            info.*field.text = attribute->value;
}

int CompareItemInfo(const MCategoryItemInfo& a, const MCategoryItemInfo& b)
{
    // The first field that differs decides. With equal authors, "a.com" against "B.com" gives -1.
    for (const InfoField& field : kInfoFields)
        if (const int64_t order = MString::CompareNoCase(a.*field.text, b.*field.text))
            return order < 0 ? -1 : 1;
    return 0;
}
