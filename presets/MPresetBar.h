#pragma once
// The presets button of a preset manager's caption bar: a caption button
// that tells the manager when it goes, so that the manager never updates a
// button its control has deleted.

#include "gui/MCaptionButton.h"
#include "presets/MPresetManagerBase.h"

class MPresetManagerBase::MPresetManagerCaptionButton : public MCaptionButton {
public:
    MPresetManagerCaptionButton(const MString& id, const MContent& content);
    // Fires OnDestroy before the caption button part goes.
    ~MPresetManagerCaptionButton() override;

    MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnDestroy;
};
