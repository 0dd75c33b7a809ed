#pragma once

#include "platform/aax/AAX.h"

class MAudioPluginAAXAdapter;

// The AAX editor object: embeds the plug-in object's editor window into
// the host's view. It links itself to its effect-parameters object when the
// view contents are created.
class MAAXGUI : public AAX_CEffectGUI {
public:
    static AAX_CEffectGUI* Create();

    MAAXGUI() = default;
    ~MAAXGUI() override;

    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result SetControlHighlightInfo(AAX_CParamID, bool, int32_t) override { return AAX_SUCCESS; }
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

    MAudioPluginAAXAdapter* GetAdapter() const noexcept { return fAdapter; }
    // The adapter is going first: this object must not reach it any more.
    void ForgetAdapter() noexcept { fAdapter = nullptr; }

private:
    MAudioPluginAAXAdapter* fAdapter = nullptr;
};

class MAudioPlugin;
struct MProductDescription;

// The library's description for the host: the installed product as one
// effect with its nine channel layouts, read from a temporary plug-in object.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
// The effect's names, factories and components as the product and the
// plug-in object's buses and MIDI flags make them.
void DescribeEffect(AAX_IEffectDescriptor& effect, const MProductDescription& product, MAudioPlugin& plugin);
