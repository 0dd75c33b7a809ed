#pragma once
// The modulation objects' preset managers hang on the objects' preset
// identities: made on first use, destroyed with the object.

#include "dsp/MPresetIdentity.h"
#include "presets/MPresetManagerT.h"

#include <memory>
#include <type_traits>

// A manager hung on a preset identity, bound to its owner and named by the
// identity's domain whenever either differs from what it has. Owners that
// are no object of their own (a handle on one) live in the attachment.
template <class T>
class MModulationPresetAttachment final : public MPresetIdentityAttachment {
public:
    struct NoHandle {};
    MPresetManagerT<T> manager;
    [[no_unique_address]] std::conditional_t<std::is_default_constructible_v<T>, T, NoHandle> handle{};
};

template <class T>
MPresetManagerT<T>& BindAttachedPresetManager(MModulationPresetAttachment<T>& attached, MPresetIdentity& identity,
                                              T& owner, bool fresh)
{
    attached.manager.Initialize(&owner, identity.GetDomainName(), nullptr);
    // Named first on its own record, so the identity's current preset
    // (perhaps just restored from a state) stays.
    if (fresh)
        attached.manager.SetCurrentPresetRecord(&identity.current);
    return attached.manager;
}

template <class T>
MModulationPresetAttachment<T>& PresetAttachmentOf(MPresetIdentity& identity, bool& fresh)
{
    auto* attached = dynamic_cast<MModulationPresetAttachment<T>*>(identity.GetAttachment());
    fresh = attached == nullptr;
    if (fresh) {
        auto made = std::make_unique<MModulationPresetAttachment<T>>();
        attached = made.get();
        identity.SetAttachment(std::move(made));
    }
    return *attached;
}

template <class T>
MPresetManagerT<T>& AttachedPresetManager(MPresetIdentity& identity, T& owner)
{
    bool fresh = false;
    MModulationPresetAttachment<T>& attached = PresetAttachmentOf<T>(identity, fresh);
    return BindAttachedPresetManager(attached, identity, owner, fresh);
}

// The manager of a handle owner: the handle is the attachment's own.
template <class T>
MPresetManagerT<T>& AttachedHandlePresetManager(MPresetIdentity& identity)
{
    static_assert(std::is_default_constructible_v<T>);
    bool fresh = false;
    MModulationPresetAttachment<T>& attached = PresetAttachmentOf<T>(identity, fresh);
    return BindAttachedPresetManager(attached, identity, attached.handle, fresh);
}
