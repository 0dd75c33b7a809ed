#pragma once
// Connects the special parameters' objects to their editors (ADSR, signal
// generator, envelope graph): edits made there reach the host as
// automation, host sets bring the editors up to date.

// Registers the binder for the process; idempotent.
void MInstallSpecialParameterViews() noexcept;
