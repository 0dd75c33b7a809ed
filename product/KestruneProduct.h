#pragma once
// The product's identity, one record for every format, and the one call a
// plug-in library's entry makes to carry the product.

#include "plugin/MProductDescription.h"

// Kestrune as hosts know it.
extern const MProductDescription kKestruneDescription;

// Installs the product interface function and the description beside it,
// unless a product is installed already (a test's own effect).
void InstallKestrune() noexcept;
