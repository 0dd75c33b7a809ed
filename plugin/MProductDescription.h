#pragma once
// A product's identity as the framework hands it to hosts: names, version,
// addresses and the codes each plug-in format registers it under. The
// product fills one record; the library that carries the product installs it
// beside the product interface function (MPluginInstance.h), and every
// format reads it from there.

#include <cstdint>

#include <memory>

#include "plugin/MModulationEngine.h"

class MPluginMeters;
class MVantrelAudioEffectPlugin;
// Makes the meter set of one plug-in object.
using MPluginMetersFactory = std::unique_ptr<MPluginMeters> (*)();
// Changes a new plug-in object's editor layout settings, as a derived
// plug-in class's constructor would.
using MPluginLayoutSetter = void (*)(MVantrelAudioEffectPlugin& plugin);

// A four-character code as the plug-in formats read it: the characters as a
// 32-bit big-endian number.
constexpr uint32_t MFourCharacters(const char (&code)[5]) noexcept
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

struct MProductDescription {
    // The product's name: plug-in, editor and preset names, and the name
    // every format shows.
    const char* name = "";
    const char* maker = "";
    const char* versionText = "";
    // Major, minor and patch from the high byte down (0x080a00 is 8.10.0),
    // the layout of an Audio Unit component version.
    int32_t versionNumber = 0;
    const char* productPage = "";
    // The maker's web and contact addresses ("mailto:").
    const char* makerPage = "";
    const char* makerEmail = "";

    // VST2: the effect's unique id.
    uint32_t vst2UniqueID = 0;
    // VST3: the class id, its first 16 characters, and the sub-categories
    // hosts sort the class under.
    const char* vst3ClassID = "";
    const char* vst3SubCategories = "";
    // Audio Unit: the component's type, subtype and manufacturer, and the
    // class its Cocoa view factory is registered under.
    uint32_t auType = 0;
    uint32_t auSubtype = 0;
    uint32_t auManufacturer = 0;
    const char* auCocoaViewClass = "";
    // AAX: the manufacturer and product ids, and the bases of the two plug-in
    // type ids of each channel layout (the layout's number is added).
    uint32_t aaxManufacturerID = 0;
    uint32_t aaxProductID = 0;
    uint32_t aaxNativeTypeID = 0;
    uint32_t aaxSecondTypeID = 0;

    // Makes the modulation engine of each plug-in object, before it is
    // initialised; none gives a plug-in without modulators.
    MModulationEngineFactory modulationEngine = nullptr;
    // Makes the meter set of each plug-in object, before it is initialised;
    // none gives a plug-in that measures nothing.
    MPluginMetersFactory meters = nullptr;
    // Runs on each new plug-in object before it is initialised; none keeps
    // the maker's layout.
    MPluginLayoutSetter editorLayout = nullptr;
};
