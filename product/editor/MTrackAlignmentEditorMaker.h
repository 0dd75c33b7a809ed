#pragma once
// Installs the product's editor controls as the effect's editor part: the
// effect builds them when the parameter panel hands it its areas. Called
// where the product itself is installed, before any editor opens.

void MInstallTrackAlignmentEditor() noexcept;
