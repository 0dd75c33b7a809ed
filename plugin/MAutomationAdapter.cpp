/*
 * Gives every automation adapter its neutral defaults: no value, no names, continuous type,
 * default 0.5, and no interpolation. SetParameterIfChanged and the randomisation work only through
 * the virtual GetParameter and SetParameter, so they act on whatever a subclass stores. Values go
 * back to the host through the owner fPlugin under the global index fFirstIndex + local, and
 * nothing is sent while CanSend refuses.
 */
#include "plugin/MAutomationAdapter.h"
#include "plugin/MPluginCodes.h"

#include <cmath>

#include "core/MException.h"
#include "core/MRandom.h"

int32_t MAutomationAdapter::GetParameterCount()
{
    return 0;
}

void MAutomationAdapter::ParameterHook() {}

void MAutomationAdapter::SetParameter(int32_t, uint8_t, double) {}

void MAutomationAdapter::SetParameterIfChanged(int32_t index, uint8_t quiet, double value)
{
    // Equal values, such as 0.5 against 0.5, are skipped; any real difference is set.
    if (std::fabs(value - GetParameter(index)) < 1e-20)
        return;
    SetParameter(index, quiet, value);
}

double MAutomationAdapter::GetParameter(int32_t)
{
    return 0.0;
}

MString MAutomationAdapter::GetParameterName(int32_t)
{
    return MString();
}

MString MAutomationAdapter::GetParameterID(int32_t index)
{
    // Without an override, a parameter's ID is its name.
    return GetParameterName(index);
}

MString MAutomationAdapter::GetParameterGroupName(int32_t)
{
    return fGroupName;
}

MString MAutomationAdapter::GetParameterValueName(int32_t)
{
    return MString();
}

MString MAutomationAdapter::GetParameterValueNameFrom01(int32_t, double)
{
    return MString();
}

double MAutomationAdapter::ParseParameterValueName(int32_t, const MString& text)
{
    // The text's numeric value is returned as it stands, with no mapping into 0..1.
    return text.ToDouble();
}

MString MAutomationAdapter::GetParameterUnitsName(int32_t)
{
    return MString();
}

bool MAutomationAdapter::IsParameterInterpolated(int32_t)
{
    return false;
}

void MAutomationAdapter::SetParameterInterpolation(int32_t, bool) {}

int32_t MAutomationAdapter::GetParameterType(int32_t)
{
    return MParameterKind::kContinuous;
}

double MAutomationAdapter::GetParameterDefaultValue(int32_t)
{
    return 0.5;
}

void MAutomationAdapter::AttachEditor() {}

void MAutomationAdapter::UpdateEditor() {}

bool MAutomationAdapter::IsRandomizable()
{
    return true;
}

bool MAutomationAdapter::CanRandomizeParameter(int32_t)
{
    return true;
}

void MAutomationAdapter::Randomize(double amount)
{
    MEntryPoint("MAudioPlugin::AutomationAdapter::Randomize", [&] { RandomizeValues(amount); });
}

void MAutomationAdapter::RandomizeValues(double amount)
{
    if (!IsRandomizable())
        return;
    // The loop runs over fParameterCount, not GetParameterCount, which the base answers with 0.
    for (int32_t local = 0; local < fParameterCount; ++local) {
        // The current value is read before the draw.
        const double current = amount < 1.0 ? GetParameter(local) : 0.0;
        // Fifteen bits from the upper half of MRandom::Next, divided by 32767, give r in 0..1
        // inclusive. From amount 1.0 up, r is the value and the current one is never read.
        const double r = double((MRandom::Next() >> 16) & 0x7fff) / 32767.0;
        double value = r;
        if (amount < 1.0) {
            // Example: current 0.5, r 0.75, amount 0.2 gives 0.5 + 0.25 * 2 * 0.2 = 0.6, clamped
            // to 0..1. Sets are quiet.
            value = current + (r - 0.5) * 2 * amount;
            value = value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
        }
        SetParameter(local, 1, value);
    }
}

bool MAutomationAdapter::CanSend() const
{
    // A count of zero or below means the owner is not busy sending, so sending may go ahead.
    return fPlugin != nullptr && fPlugin->GetSendingAutomationCount() <= 0;
}

void MAutomationAdapter::SendAutomation(int32_t local)
{
    MEntryPoint("MAudioPlugin::AutomationAdapter::SendAutomation", [&] {
        if (!CanSend())
            return;
        const int32_t index = fFirstIndex + local;
        // The value is read back from the owner by global index, not from this adapter's
        // GetParameter.
        fPlugin->SendAutomation(index, fPlugin->GetParameter(index));
    });
}

void MAutomationAdapter::SendAutomationValue(int32_t local, double value)
{
    MEntryPoint("MAudioPlugin::AutomationAdapter::SendAutomationValue", [&] {
        if (CanSend())
            fPlugin->SendAutomation(fFirstIndex + local, value);
    });
}

void MAutomationAdapter::SendAutomationValueWithChange(int32_t local, double value)
{
    MEntryPoint("MAudioPlugin::AutomationAdapter::SendAutomationValueWithChange", [&] {
        // Value 0.5 sends 0.4999999999 then 0.5; values of 1e-10 or below send value + 1e-10
        // first. Each send checks CanSend again.
        SendAutomationValue(local, value > 1e-10 ? value - 1e-10 : value + 1e-10);
        SendAutomationValue(local, value);
    });
}

void MAutomationAdapter::SendAllAutomation()
{
    MEntryPoint("MAudioPlugin::AutomationAdapter::SendAllAutomation", [&] {
        // Checked once, before all the sends of the loop.
        if (!CanSend())
            return;
        for (int32_t local = 0; local < fParameterCount; ++local) {
            const int32_t index = fFirstIndex + local;
            fPlugin->SendAutomation(index, fPlugin->GetParameter(index));
        }
    });
}
