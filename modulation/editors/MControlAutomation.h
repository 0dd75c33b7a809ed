#pragma once
// Makes an editor control report its host parameter: the control keeps the
// automation adapter that publishes the record it edits under the key
// kControlAutomationKey, and after each change of the control the adapter
// sends its current values to the host. Main thread.

#include <cstdint>

class MAutomationAdapter;
class MControl;
class MEventTarget;
struct MPluginParameterInfo;

// "Apch" as a little-endian 32-bit key.
constexpr uint32_t kControlAutomationKey = 0x68637041;

// Binds the control to the adapter of the record. Nothing happens when the
// record is published by no adapter. A second binding replaces the adapter
// and adds a second report. False when the control has no free key slot
// left (nothing is bound then). The owner is the object the report runs
// for (the plug-in); it is not kept.
bool BindControlAutomation(MEventTarget* owner, MControl* control, MPluginParameterInfo* record);

// The adapter a control is bound to, or null.
MAutomationAdapter* GetControlAutomation(const MControl* control);
