#include "gui/MControlXmlLoader.h"

#include "io/MXMLItem.h"
#include "io/MXmlAttributeNames.h"
#include "gui/MLayout.h"
#include "gui/MXmlAttributes.h"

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

// Plain storage, so that registrars may be added before any dynamic
// initialisation of this library has run.
constinit MControl::MXmlLoader::Registrar gRegistrars[MControl::MXmlLoader::kMaximumRegistrars] = {};
constinit int32_t gRegistrarCount = 0;
constinit MControl::MXmlLoader* gLoader = nullptr;

} // namespace

MControl::MXmlLoader::MXmlLoader()
{
    RegisterCreators();
    for (int32_t i = 0; i < gRegistrarCount; ++i)
        gRegistrars[i](*this);
}

MControl::MXmlLoader::~MXmlLoader() = default;

MControl::MXmlLoader& MControl::MXmlLoader::Get()
{
    static MXmlLoader loader;
    gLoader = &loader;
    return loader;
}

bool MControl::MXmlLoader::AddRegistrar(Registrar registrar) noexcept
{
    if (gLoader != nullptr)
        registrar(*gLoader);
    else if (gRegistrarCount < kMaximumRegistrars)
        gRegistrars[gRegistrarCount++] = registrar;
    return true;
}

MControl::MXmlLoader::Creator::Creator(const MString& name) : fName(name), fNameHash(MFoldedNameHash(name)) {}

// Every lookup of an element goes through here, and most are for names
// without a creator (value definitions and other data of a control): the
// folded hash settles nearly all of them before any text is compared, and
// a name spelled as it was registered needs no folding.
MControl::MXmlLoader::Creator* MControl::MXmlLoader::FindCreator(const MString& name) const
{
    const uint32_t hash = MFoldedNameHash(name);
    const MList<Creator>& bucket = fBuckets[hash & (kBucketCount - 1)];
    for (int32_t i = 0; i < bucket.GetCount(); ++i)
        if (bucket[i]->GetNameHash() == hash &&
            (bucket[i]->GetName() == name || MString::CompareNoCase(bucket[i]->GetName(), name) == 0))
            return bucket[i];
    return nullptr;
}

void MControl::MXmlLoader::InsertCreator(std::unique_ptr<Creator> creator)
{
    MList<Creator>& bucket = fBuckets[creator->GetNameHash() & (kBucketCount - 1)];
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
    // One budget for the whole description: the outermost call opens it.
    const MXmlRecordBudget budget;
    for (int32_t i = 0; i < element.GetSubItemCount(); ++i) {
        const MXMLItem& child = *element.GetSubItem(i);
        if (MXmlLoader::Creator* creator = loader.FindCreator(child.name)) {
            ChargeXmlRecords(1);
            creator->Create(control, child, addToLayout);
        }
    }
}
