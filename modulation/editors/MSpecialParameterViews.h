#pragma once
// The special parameters' binding to the editor controls that show their
// objects: edits in an ADSR editor or a signal generator editor reach the
// host as automation, and host sets bring the editor up to date.

// Installs the binding once for the process.
void MInstallSpecialParameterViews() noexcept;
