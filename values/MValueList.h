#pragma once
// One choice among texts that the owner supplies at run time: an MStringList
// or an array of 8-bit texts, which the owner keeps alive and unchanged.
// Unlike an enumerated value, a text that names no entry is ignored.
// MValueContentList hands out a display content per entry instead of one
// made from the entry text.

#include "core/MList.h"
#include "values/MContent.h"
#include "values/MValueIndex.h"

class MStringList;

class MValueListBase : public MValueIndex {
public:
    // The entry text, without the converter.
    MString GetValueText() override;
    // ParseText, without the converter or a clamp.
    void SetValueText(const MString& text) override;
    // The first entry equal to the text ignoring case; no entry: false.
    bool ParseText(const MString& text) override;

protected:
    using MValueIndex::MValueIndex;
};

template <typename Entry, typename ListReference, typename Index>
class MValueList;

template <>
class MValueList<MString, const MStringList&, int> : public MValueListBase {
public:
    MValueList(const MValueBinding<int32_t>& binding, const MStringList& list, int32_t count);

protected:
    MString GetEntryText(int32_t index) const override;

private:
    const MStringList* fList;
};

template <>
class MValueList<const char*, const char* const*, int> : public MValueListBase {
public:
    MValueList(const MValueBinding<int32_t>& binding, const char* const* list, int32_t count);

protected:
    MString GetEntryText(int32_t index) const override;

private:
    const char* const* fList;
};

using MValueStringList = MValueList<MString, const MStringList&, int>;
using MValueTextArrayList = MValueList<const char*, const char* const*, int>;

template <class Base>
class MValueContentList : public Base {
public:
    using Base::Base;

    // One content per entry, in entry order; not owned.
    void SetContents(const MPointerList<MContent>* contents) { fContents = contents; }

    MContent GetDisplayContent() override
    {
        if (fContents && fContents->GetCount() > 0)
            return ContentAt(this->GetIndex());
        return MContent::FromText(MString());
    }
    bool FillDisplayContent(MContent& content, uint8_t layoutFlags) override
    {
        MContent shown = GetDisplayContent();
        shown.SetTextLayoutFlags(layoutFlags);
        return content.ShowContent(shown);
    }
    MContent GetTextAtNormalized(double position) override
    {
        return ContentAt(this->IndexAtNormalized(position));
    }
    MContent GetStepText(int32_t step) override { return ContentAt(step); }

private:
    // A shared handle on the entry's content; an empty one where there is none.
    MContent ContentAt(int32_t index) const
    {
        if (!fContents || index < 0 || index >= fContents->GetCount() || !(*fContents)[index])
            return MContent::FromText(MString());
        return *(*fContents)[index];
    }

    const MPointerList<MContent>* fContents = nullptr;
};
