// The library's VST3 factory with its one class, the creation path and the
// module entries a Linux host looks up.
#include <cstring>
#include <type_traits>

#include "core/MException.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "formats/vst3/MPluginInstanceStandIn.h"
#include "plugin/MAudioPlugin.h"

using namespace Vst3;

namespace {

// The maker's prefix, then the product's code twice.
constexpr char kClassID[17] = "VantrelpKstnKstn";
constexpr const char* kVendor = "Vantrel";
constexpr const char* kVendorURL = "https://www.vantrel.com";
constexpr const char* kVendorEmail = "mailto:info@vantrel.com";
constexpr const char* kClassName = "Kestrune";
constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kSubCategories = "Fx|Tools";
constexpr const char* kVersion = "8.10";
constexpr const char* kSDKVersion = "VST 3.5.2";

std::u16string Widen(const char* text)
{
    std::u16string result;
    for (; *text != 0; ++text)
        result += char16_t(static_cast<unsigned char>(*text));
    return result;
}

// One per process, made on the first request and never destroyed by the
// library: its count only tells how many references hosts hold.
class MVST3Factory final : public IPluginFactory3 {
public:
    tresult queryInterface(const TUID iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        if (FUnknown::iid.Matches(iid) || IPluginFactory::iid.Matches(iid) || IPluginFactory2::iid.Matches(iid) ||
            IPluginFactory3::iid.Matches(iid)) {
            *object = static_cast<IPluginFactory3*>(this);
            addRef();
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return fReferences.fetch_add(1) + 1; }
    uint32_t release() override
    {
        uint32_t count = fReferences.load();
        while (count > 0 && !fReferences.compare_exchange_weak(count, count - 1)) {
        }
        return count > 0 ? count - 1 : 0;
    }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (info == nullptr)
            return kInvalidArgument;
        CopyString8(info->vendor, sizeof(info->vendor), kVendor);
        CopyString8(info->url, sizeof(info->url), kVendorURL);
        CopyString8(info->email, sizeof(info->email), kVendorEmail);
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32_t countClasses() override { return 1; }
    tresult getClassInfo(int32_t index, PClassInfo* info) override
    {
        if (!FillClass(index, info))
            return kInvalidArgument;
        CopyString8(info->name, sizeof(info->name), kClassName);
        return kResultOk;
    }
    tresult getClassInfo2(int32_t index, PClassInfo2* info) override
    {
        if (!FillClass(index, info))
            return kInvalidArgument;
        CopyString8(info->name, sizeof(info->name), kClassName);
        CopyString8(info->vendor, sizeof(info->vendor), "");
        CopyString8(info->version, sizeof(info->version), kVersion);
        CopyString8(info->sdkVersion, sizeof(info->sdkVersion), kSDKVersion);
        return kResultOk;
    }
    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override
    {
        if (!FillClass(index, info))
            return kInvalidArgument;
        CopyString16(info->name, 64, Widen(kClassName));
        CopyString16(info->vendor, 64, u"");
        CopyString16(info->version, 64, Widen(kVersion));
        CopyString16(info->sdkVersion, 64, Widen(kSDKVersion));
        return kResultOk;
    }
    tresult createInstance(FIDString cid, FIDString iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        *object = nullptr;
        if (cid == nullptr || iid == nullptr || std::memcmp(cid, kClassID, 16) != 0)
            return kNoInterface;
        FUnknown* instance = MCreateVST3Instance();
        if (instance == nullptr)
            return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, object);
        instance->release();
        return result;
    }
    tresult setHostContext(FUnknown*) override { return kNotImplemented; }

private:
    // The fields every class record shares; false for a missing class.
    template <class Info>
    static bool FillClass(int32_t index, Info* info)
    {
        if (info == nullptr || index != 0)
            return false;
        std::memcpy(info->cid, kClassID, 16);
        info->cardinality = PClassInfo::kManyInstances;
        CopyString8(info->category, sizeof(info->category), kCategory);
        if constexpr (!std::is_same_v<Info, PClassInfo>) {
            info->classFlags = 0;
            CopyString8(info->subCategories, sizeof(info->subCategories), kSubCategories);
        }
        return true;
    }

    std::atomic<uint32_t> fReferences{0};
};

MVST3Factory& TheFactory()
{
    static MVST3Factory factory;
    return factory;
}

std::atomic<int32_t> gModuleEntries{0};

}  // namespace

// A failed creation takes back its count of the instance count, so the
// library module does not outlive the last real instance.
FUnknown* MCreateVST3Instance(MPluginObjectCreator create)
{
    bool counted = false;
    try {
        MAddPluginInstance();
        counted = true;
        MAudioPlugin* plugin = create != nullptr ? create() : CreatePluginInstance();
        MAudioPluginVST3Adapter* adapter;
        try {
            adapter = new MAudioPluginVST3Adapter(plugin);
        } catch (...) {
            delete plugin;
            throw;
        }
        return static_cast<IAudioProcessor*>(adapter);
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException("VST3 Plugin main");
    }
    if (counted)
        MRemovePluginInstance();
    return nullptr;
}

#define KESTRUNE_EXPORT extern "C" __attribute__((visibility("default")))

// The first call makes the factory with its first reference; later calls
// add one to the same factory.
KESTRUNE_EXPORT IPluginFactory* GetPluginFactory()
{
    MVST3Factory& factory = TheFactory();
    factory.addRef();
    return &factory;
}

KESTRUNE_EXPORT bool ModuleEntry(void*)
{
    ++gModuleEntries;
    return true;
}

KESTRUNE_EXPORT bool ModuleExit()
{
    return gModuleEntries.fetch_sub(1) > 0;
}

KESTRUNE_EXPORT bool bundleEntry(void* bundle)
{
    return ModuleEntry(bundle);
}

KESTRUNE_EXPORT bool bundleExit()
{
    return ModuleExit();
}
