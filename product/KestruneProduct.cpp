/*
 * Holds the product's identity once for every plug-in format and installs it together with the
 * effect's interface function.
 */
#include "product/KestruneProduct.h"

#include "plugin/MPluginInstance.h"
#include "product/KestruneAudioEffectPlugin.h"

// Constant-initialised, so the record is ready before any library entry runs.
constinit const MProductDescription kKestruneDescription{
    .name = "Kestrune",
    .maker = "Vantrel",
    .versionText = "8.10",
    .versionNumber = 0x080a00,
    .productPage = "https://www.vantrel.com/kestrune",
    .makerPage = "https://www.vantrel.com",
    .makerEmail = "mailto:info@vantrel.com",
    .vst2UniqueID = MFourCharacters("Kstn"),
    // The maker's prefix, then the product's code twice.
    .vst3ClassID = "VantrelpKstnKstn",
    .vst3SubCategories = "Fx|Tools",
    .auType = MFourCharacters("aufx"),
    .auSubtype = MFourCharacters("Kstn"),
    .auManufacturer = MFourCharacters("Vntl"),
    .auCocoaViewClass = "KestruneCocoaView",
    .aaxManufacturerID = MFourCharacters("Vntl"),
    .aaxProductID = MFourCharacters("Kstn"),
    .aaxNativeTypeID = MFourCharacters("Vntl"),
    .aaxSecondTypeID = MFourCharacters("Vatl"),
};

void InstallKestrune() noexcept
{
    // If either an interface or a description is installed already, nothing changes, so a test's
    // own effect keeps its installation and a second call does nothing.
    if (GetPluginInterface() != nullptr || GetProductDescription() != nullptr)
        return;
    SetPluginInterface(&KestruneAudioEffectPluginInterface);
    SetProductDescription(&kKestruneDescription);
}
