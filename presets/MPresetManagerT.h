#pragma once
// The preset manager of one owner class: a thin binding of the shared core
// (MPresetManagerBase) to T through a traits class. A new owner class adds
// only its traits: how it stores, applies, shows and post-processes.
//
//   template <> struct MPresetOwnerTraits<MyOwner> {
//       static bool SavePreset(MyOwner&, MXMLItem&, int32_t index, MControl*, bool silent);
//       static bool LoadPreset(MyOwner&, MXMLItem& settings, MControl*);
//       // optional: GetPresetContent, GetPresetPreview, AddPresetFromMenu,
//       // PostProcessRandomSettings, GetDataFilePath, and
//       // static constexpr bool kLoadsAllOrNothing = true when a LoadPreset
//       // that throws has changed nothing (no backup is then taken first)
//   };
//
// GetPresetPreview (T&, MXMLItem& settings, MContent&, MControl*) draws a
// preset's picture for the caption menu from its decoded settings; without
// it the menu shows the preset's name.

#include "io/MXMLItem.h"
#include "presets/MPresetManagerBase.h"

#include <concepts>

template <class T>
struct MPresetOwnerTraits;

template <class T>
class MPresetManagerT : public MPresetManagerBase {
public:
    using Traits = MPresetOwnerTraits<T>;

    MPresetManagerT() = default;

    void Initialize(T* owner, const MString& name, MControl* refreshControl)
    {
        fPort.owner = owner;
        MPresetManagerBase::Initialize(fPort, owner, name, refreshControl);
        if constexpr (requires { Traits::kLoadsAllOrNothing; })
            SetLoadsAllOrNothing(Traits::kLoadsAllOrNothing);
    }
    T* GetOwner() const { return fPort.owner; }

private:
    struct Port final : MPresetOwnerPort {
        T* owner = nullptr;

        bool SavePreset(MXMLItem& preset, int32_t index, MControl* parent, bool silent) override
        {
            return Traits::SavePreset(*owner, preset, index, parent, silent);
        }
        bool LoadPreset(MXMLItem& settings, MControl* parent) override
        {
            return Traits::LoadPreset(*owner, settings, parent);
        }
        bool GetPresetContent(const MXMLItem& preset, MString& text) override
        {
            if constexpr (requires { Traits::GetPresetContent(*owner, preset, text); })
                return Traits::GetPresetContent(*owner, preset, text);
            else
                return MPresetOwnerPort::GetPresetContent(preset, text);
        }
        bool GetPresetMenuContent(const MXMLItem& preset, MContent& content, MControl* control) override
        {
            if constexpr (requires(MXMLItem& settings) {
                              Traits::GetPresetPreview(*owner, settings, content, control);
                          }) {
                // Decoded as an apply decodes it (compressed="0" is
                // compressed too: only the attribute's presence counts).
                MXMLItem settings;
                LoadCompressedSubtree(preset, settings);
                return GetPresetPreview(settings, control, content);
            } else {
                return MPresetOwnerPort::GetPresetMenuContent(preset, content, control);
            }
        }
        bool AddPresetFromMenu(MXMLItem& preset) override
        {
            if constexpr (requires { Traits::AddPresetFromMenu(*owner, preset); })
                return Traits::AddPresetFromMenu(*owner, preset);
            else
                return MPresetOwnerPort::AddPresetFromMenu(preset);
        }
        bool GetPresetPreview(MXMLItem& settings, MControl* window, MContent& content) override
        {
            if constexpr (requires { Traits::GetPresetPreview(*owner, settings, content, window); })
                return Traits::GetPresetPreview(*owner, settings, content, window);
            else
                return false;
        }
        bool HasPresetPreview() const override
        {
            return requires(MXMLItem& settings, MContent& content, MControl* window) {
                Traits::GetPresetPreview(*owner, settings, content, window);
            };
        }
        void PostProcessRandomSettings() override
        {
            if constexpr (requires { Traits::PostProcessRandomSettings(*owner); })
                Traits::PostProcessRandomSettings(*owner);
        }
        MString GetDataFilePath(const MString& fileName) override
        {
            if constexpr (requires { Traits::GetDataFilePath(*owner, fileName); })
                return Traits::GetDataFilePath(*owner, fileName);
            else
                return MPresetOwnerPort::GetDataFilePath(fileName);
        }
    };

    Port fPort;
};
