#pragma once
// The "Synchronization" panel of a modulator's tempo sync: Length, Type and
// Phase rows, and optionally an "Enable" caption button. Every control
// runs MLFOSync::OnControlChanged. The modulator's sync needs a Phase
// record: the panel always shows that row.

class MControl;
class MLFOSync;

void CreateLFOSyncPanel(MLFOSync& sync, MControl* panel, bool withEnableSwitch);
