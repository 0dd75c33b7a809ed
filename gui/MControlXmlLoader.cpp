#include "gui/MControlXmlLoader.h"

#include "io/MXMLItem.h"
#include "gui/MLayout.h"

namespace {

class ControlCreator final : public MControl::MXmlLoader::Creator {
public:
    ControlCreator(const char* name, MControl::MXmlLoader::ControlMaker make) : Creator(name), fMake(make) {}

    void Create(MControl* parent, const MXMLItem& element, bool addToLayout) override
    {
        // The control belongs to its parent from here on, so a throw below
        // leaves nothing behind that the tree does not free.
        MControl* control = fMake(parent);
        control->LoadFromXml(element);
        if (!addToLayout || !parent || parent->GetClientControl() == control || parent->GetLayoutCount() == 0)
            return;
        MLayout* layout = parent->GetLayout(parent->GetLayoutCount() - 1);
        layout->AddControl(control);
        layout->LoadControlPlacement(control, element);
    }

private:
    MControl::MXmlLoader::ControlMaker fMake;
};

class LayoutCreator final : public MControl::MXmlLoader::Creator {
public:
    LayoutCreator(const char* name, MControl::MXmlLoader::LayoutMaker make) : Creator(name), fMake(make) {}

    void Create(MControl* owner, const MXMLItem& element, bool) override
    {
        MLayout* layout = fMake(owner);
        layout->LoadFromXml(element);
        MControl::LoadChildrenFromXml(owner, element, true);
    }

private:
    MControl::MXmlLoader::LayoutMaker fMake;
};

} // namespace

MControl::MXmlLoader::MXmlLoader()
{
    RegisterCreators();
}

MControl::MXmlLoader::~MXmlLoader() = default;

MControl::MXmlLoader& MControl::MXmlLoader::Get()
{
    static MXmlLoader loader;
    return loader;
}

MControl::MXmlLoader::Creator* MControl::MXmlLoader::FindCreator(const MString& name) const
{
    const MList<Creator>& bucket = fBuckets[name.Hash() & (kBucketCount - 1)];
    int32_t low = 0;
    int32_t high = bucket.GetCount() - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const int64_t order = MString::CompareNoCase(bucket[middle]->GetName(), name);
        if (order == 0)
            return bucket[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

void MControl::MXmlLoader::InsertCreator(std::unique_ptr<Creator> creator)
{
    MList<Creator>& bucket = fBuckets[creator->GetName().Hash() & (kBucketCount - 1)];
    int32_t position = 0;
    while (position < bucket.GetCount() && MString::CompareNoCase(bucket[position]->GetName(), creator->GetName()) < 0)
        ++position;
    bucket.InsertAt(position, creator.get());
    creator.release();
    ++fCreatorCount;
}

void MControl::MXmlLoader::RegisterControl(const char* name, ControlMaker make)
{
    InsertCreator(std::make_unique<ControlCreator>(name, make));
}

void MControl::MXmlLoader::RegisterLayout(const char* name, LayoutMaker make)
{
    InsertCreator(std::make_unique<LayoutCreator>(name, make));
}

void MControl::LoadChildrenFromXml(MControl* control, const MXMLItem& element, bool addToLayout)
{
    const MXmlLoader& loader = MXmlLoader::Get();
    for (int32_t i = 0; i < element.GetSubItemCount(); ++i) {
        const MXMLItem& child = *element.GetSubItem(i);
        if (MXmlLoader::Creator* creator = loader.FindCreator(child.name))
            creator->Create(control, child, addToLayout);
    }
}
