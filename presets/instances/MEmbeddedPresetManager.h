#pragma once
// The preset manager a DSP settings object embeds. dsp knows only the
// object's MPresetIdentity; the manager is attached to it on first use, so
// it lives and dies with the object, keeps the current preset in the
// identity (stored with the object's state) and is named by the identity's
// domain.

#include "dsp/MPresetIdentity.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerT.h"

#include <memory>

template <class T>
class MEmbeddedPresetManager final : public MPresetIdentityAttachment {
public:
    explicit MEmbeddedPresetManager(T& object)
    {
        MPresetIdentity& identity = object.GetPresetIdentity();
        fManager.Initialize(&object, identity.GetDomainName(), nullptr);
        fManager.SetCurrentPresetRecord(&identity.current);
    }
    MPresetManagerT<T>& GetManager() { return fManager; }

private:
    MPresetManagerT<T> fManager;
};

// The object's own manager, made when first asked for.
template <class T>
MPresetManagerT<T>& EmbeddedPresetManager(T& object)
{
    MPresetIdentity& identity = object.GetPresetIdentity();
    if (auto* attached = dynamic_cast<MEmbeddedPresetManager<T>*>(identity.GetAttachment()))
        return attached->GetManager();
    auto made = std::make_unique<MEmbeddedPresetManager<T>>(object);
    MPresetManagerT<T>& manager = made->GetManager();
    identity.SetAttachment(std::move(made));
    return manager;
}

// The owner's two-way store behind a preset: unless silent the name dialog
// first (false when cancelled), then the object writes itself.
template <class T>
bool StoreEmbeddedPreset(T& object, MXMLItem& preset, int32_t index, MControl* parent, bool silent)
{
    if (!EmbeddedPresetManager(object).AskNewPresetName(preset, index, parent, silent))
        return false;
    XMLStoreContext context{1, &preset};
    object.Store(context);
    return true;
}

template <class T>
bool LoadEmbeddedPreset(T& object, MXMLItem& settings)
{
    XMLStoreContext context{0, &settings};
    object.Store(context);
    return true;
}
