#include "gui/MCaptionButton.h"

MCaptionButton::MCaptionButton(const MContent& content, bool isSwitch, bool* binding)
    : fFlags(static_cast<uint8_t>(Shown | Documented | (isSwitch ? Switch : 0))), fContent(content), fBinding(binding)
{
}

MCaptionButton::~MCaptionButton() = default;

void MCaptionButton::SetSwitchValue(bool on)
{
    if (fBinding)
        *fBinding = on;
    fChanged = true;
}
