// The library's VST3 factory with its one class and the creation path.
#include "formats/vst3/MVST3Factory.h"

#include <atomic>
#include <cstring>
#include <type_traits>

#include "core/MException.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MProductDescription.h"

using namespace Vst3;

namespace {

// The class category hosts expect for audio processing classes.
constexpr const char* kCategory = "Audio Module Class";
// Reported as the SDK version in both extended class records.
constexpr const char* kSDKVersion = "VST 3.5.2";

// The product's class id: its first 16 characters, a shorter one padded
// with zeros.
void ClassIDOf(const MProductDescription& product, char (&id)[16]) noexcept
{
    // strnlen stops at 16, so an id of 16 or more characters needs no terminator. A 10-character
    // id gives 10 bytes followed by 6 zeros.
    const size_t length = strnlen(product.vst3ClassID, sizeof id);
    std::memset(id, 0, sizeof id);
    std::memcpy(id, product.vst3ClassID, length);
}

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
    // The host's last release lets go of its context too.
    uint32_t release() override
    {
        uint32_t count = fReferences.load();
        // The decrement uses compare-exchange so the count never goes below 0. Afterwards, count
        // holds the value from before the decrement.
        while (count > 0 && !fReferences.compare_exchange_weak(count, count - 1)) {
        }
        // Only the release that takes the count from 1 to 0 drops the host context.
        if (count == 1)
            ReleaseHostContext();
        // A release at 0 changes nothing and returns 0.
        return count > 0 ? count - 1 : 0;
    }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        if (info == nullptr)
            return kInvalidArgument;
        const MProductDescription* product = GetProductDescription();
        // Without a product description every field is left empty.
        CopyString8(info->vendor, sizeof(info->vendor), product != nullptr ? product->maker : "");
        CopyString8(info->url, sizeof(info->url), product != nullptr ? product->makerPage : "");
        CopyString8(info->email, sizeof(info->email), product != nullptr ? product->makerEmail : "");
        // kUnicode tells the host that the classes use Unicode strings.
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    // The one class of the installed product.
    int32_t countClasses() override { return GetProductDescription() != nullptr ? 1 : 0; }
    tresult getClassInfo(int32_t index, PClassInfo* info) override
    {
        const MProductDescription* product = GetProductDescription();
        // FillClass also rejects a null info, a missing product and every index other than 0.
        if (!FillClass(product, index, info))
            return kInvalidArgument;
        CopyString8(info->name, sizeof(info->name), product->name);
        return kResultOk;
    }
    tresult getClassInfo2(int32_t index, PClassInfo2* info) override
    {
        const MProductDescription* product = GetProductDescription();
        if (!FillClass(product, index, info))
            return kInvalidArgument;
        CopyString8(info->name, sizeof(info->name), product->name);
        CopyString8(info->vendor, sizeof(info->vendor), "");
        CopyString8(info->version, sizeof(info->version), product->versionText);
        CopyString8(info->sdkVersion, sizeof(info->sdkVersion), kSDKVersion);
        return kResultOk;
    }
    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override
    {
        // Widen allocates, so this body runs inside MEntryPoint, whose fallback here is
        // kInternalError.
        return MEntryPoint(
            "MVST3Factory::getClassInfoUnicode",
            [&] {
                const MProductDescription* product = GetProductDescription();
                if (!FillClass(product, index, info))
                    return tresult(kInvalidArgument);
                CopyString16(info->name, 64, Widen(product->name));
                CopyString16(info->vendor, 64, u"");
                CopyString16(info->version, 64, Widen(product->versionText));
                CopyString16(info->sdkVersion, 64, Widen(kSDKVersion));
                return tresult(kResultOk);
            },
            tresult(kInternalError));
    }
    tresult createInstance(FIDString cid, FIDString iid, void** object) override
    {
        if (object == nullptr)
            return kInvalidArgument;
        *object = nullptr;
        const MProductDescription* product = GetProductDescription();
        if (cid == nullptr || iid == nullptr || product == nullptr)
            return kNoInterface;
        char classID[16];
        ClassIDOf(*product, classID);
        // The whole 16-byte id must match, including any zero padding from ClassIDOf.
        if (std::memcmp(cid, classID, sizeof classID) != 0)
            return kNoInterface;
        FUnknown* instance = MCreateVST3Instance();
        if (instance == nullptr)
            return kOutOfMemory;
        // The reference that MCreateVST3Instance handed back is released whether or not the query
        // succeeded. Any reference the caller gets comes from queryInterface.
        const tresult result = instance->queryInterface(iid, object);
        instance->release();
        return result;
    }
    // The context is kept with a reference of its own until the host lets
    // go of the factory or leaves the module.
    tresult setHostContext(FUnknown* context) override
    {
        if (context == nullptr)
            return kInvalidArgument;
        void* kept = nullptr;
        // Asking for FUnknown gives the factory a reference of its own.
        if (context->queryInterface(FUnknown::iid.Data(), &kept) != kResultOk || kept == nullptr)
            return kInvalidArgument;
        // The new context is taken before the old one is released, so setting the same context
        // twice never drops its count to 0 in between.
        if (FUnknown* previous = fHostContext.exchange(static_cast<FUnknown*>(kept)))
            previous->release();
        return kResultOk;
    }

    FUnknown* GetHostContext() const noexcept { return fHostContext.load(); }
    void ReleaseHostContext() noexcept
    {
        if (FUnknown* context = fHostContext.exchange(nullptr))
            context->release();
    }

private:
    // The fields every class record shares; false for a missing class.
    template <class Info>
    static bool FillClass(const MProductDescription* product, int32_t index, Info* info)
    {
        // Only index 0 exists.
        if (info == nullptr || product == nullptr || index != 0)
            return false;
        char classID[16];
        ClassIDOf(*product, classID);
        std::memcpy(info->cid, classID, sizeof classID);
        info->cardinality = PClassInfo::kManyInstances;
        CopyString8(info->category, sizeof(info->category), kCategory);
        // PClassInfo has no classFlags or subCategories, so only the larger records get them.
        if constexpr (!std::is_same_v<Info, PClassInfo>) {
            info->classFlags = 0;
            CopyString8(info->subCategories, sizeof(info->subCategories), product->vst3SubCategories);
        }
        return true;
    }

    // Starts at 0, and each MGetVST3Factory call adds one.
    std::atomic<uint32_t> fReferences{0};
    std::atomic<FUnknown*> fHostContext{nullptr};
};

MVST3Factory& TheFactory()
{
    // A function-local static is built on first use, thread-safely since C++11, and lives until
    // the process ends.
    static MVST3Factory factory;
    return factory;
}

// Counts module entries not yet matched by an exit.
std::atomic<int32_t> gModuleEntries{0};

}  // namespace

IPluginFactory* MGetVST3Factory() noexcept
{
    MVST3Factory& factory = TheFactory();
    // Each call hands the host a reference of its own.
    factory.addRef();
    return &factory;
}

FUnknown* MGetVST3HostContext() noexcept
{
    // Null before setHostContext or after the context is let go. No reference is added for the
    // caller.
    return TheFactory().GetHostContext();
}

// A failed creation gives its count back, so the library module does not
// outlive the last real instance.
FUnknown* MCreateVST3Instance() noexcept
{
    return MEntryPoint(
        "VST3 Plugin main",
        [] { return static_cast<FUnknown*>(static_cast<IAudioProcessor*>(new MAudioPluginVST3Adapter(MPluginInstance::Create()))); },
        static_cast<FUnknown*>(nullptr));
}

bool MVST3ModuleEntry() noexcept
{
    // Each entry is counted, and an entry never fails.
    ++gModuleEntries;
    return true;
}

// An exit without its entry is refused and changes nothing.
bool MVST3ModuleExit() noexcept
{
    int32_t count = gModuleEntries.load();
    do {
        if (count <= 0)
            return false;
    } while (!gModuleEntries.compare_exchange_weak(count, count - 1));
    // Only the exit that takes the count from 1 to 0 drops the host context. With two entries,
    // only the second exit does.
    if (count == 1)
        TheFactory().ReleaseHostContext();
    return true;
}
