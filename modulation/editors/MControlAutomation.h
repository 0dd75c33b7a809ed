#pragma once
// Editor controls whose value is a host parameter tell the host about every
// change, so that it records automation and shows the value. The control
// keeps the parameter's automation adapter under the tag "Apch"; its change
// event then sends the adapter's current values. Main thread.

#include <cstdint>

class MAutomationAdapter;
class MControl;
struct MPluginParameterInfo;

// "Apch" read as a little-endian 32-bit value.
constexpr uint32_t kControlAutomationTag = 'A' | ('p' << 8) | ('c' << 16) | (uint32_t('h') << 24);

// Binds the control to the declaration's adapter and appends the sending
// handler to its change event. A declaration the plug-in does not publish
// leaves the control unbound; a second binding replaces the tag and adds a
// second handler.
void BindControlAutomation(MControl* control, const MPluginParameterInfo& declaration);
// The adapter a control is bound to, or null.
MAutomationAdapter* GetControlAutomation(const MControl& control);
