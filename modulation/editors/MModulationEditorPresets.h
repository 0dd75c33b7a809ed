// Gives the modulator and arpeggiator editors their preset managers (the
// managers live in the modulation presets library, which the editors' own
// code does not name).

#pragma once

void MInstallModulationEditorPresets() noexcept;
