// The common attributes of every control element. Their order matters:
// setters that refresh or depend on earlier values come where they do.

#include "gui/MControl.h"
#include "gui/MControlXmlLoader.h"
#include "gui/MXmlAttributes.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

struct FlagAttribute {
    const char* name;
    MControlFlag flag;
};

void ReadFlag(MControl& control, const MXMLItem& element, const FlagAttribute& attribute)
{
    int32_t value = 0;
    if (ReadIntAttribute(element, attribute.name, value))
        control.SetFlag(attribute.flag, value != 0);
}

void ReadFlags(MControl& control, const MXMLItem& element, std::initializer_list<FlagAttribute> attributes)
{
    for (const FlagAttribute& attribute : attributes)
        ReadFlag(control, element, attribute);
}

bool ReadPair(const MXMLItem& element, const char* nameX, const char* nameY, MVector2DT<int> current,
              MVector2DT<int>& result)
{
    result = current;
    const bool x = ReadIntAttribute(element, nameX, result.x);
    const bool y = ReadIntAttribute(element, nameY, result.y);
    return x || y;
}

} // namespace

void MControl::LoadFromXml(const MXMLItem& element)
{
    if (const MAttribute* id = element.FindAttribute("id"))
        SetId(id->value);
    int32_t number = 0;
    if (ReadIntAttribute(element, "visible", number))
        SetVisible(number != 0);
    if (const MAttribute* type = element.FindAttribute("controltype"))
        SetControlType(MControlType::EnumFromName(type->value));
    if (ReadIntAttribute(element, "enabled", number))
        SetEnabled(number != 0);
    ReadFlag(*this, element, {"tabstop", MControlFlag::TabStop});
    if (const MAttribute* font = element.FindAttribute("font"))
        SetFont(MStdFont::EnumFromName(font->value));

    MVector2DT<int> pair;
    if (ReadPair(element, "posx", "posy", GetPosition(), pair))
        SetPosition(pair);
    if (ReadPair(element, "sizex", "sizey", GetSize(), pair))
        StoreSize(pair);
    if (ReadPair(element, "minclientsizex", "minclientsizey", GetMinimalClientSize(), pair))
        SetMinimalClientSize(pair);
    ReadFlags(*this, element,
              {{"autodetectminimalsize", MControlFlag::AutoDetectMinimalSize},
               {"overlaycontrol", MControlFlag::Overlay},
               {"adaptsize", MControlFlag::AdaptSize},
               {"plastic", MControlFlag::Plastic},
               {"plasticadaptsize", MControlFlag::PlasticAdaptSize},
               {"collapsable", MControlFlag::Collapsable}});
    if (ReadIntAttribute(element, "collapsed", number))
        SetCollapsed(number != 0);
    if (ReadPair(element, "layoutratiox", "layoutratioy", GetLayoutRatio(), pair))
        SetLayoutRatio(pair);
    if (ReadPair(element, "layoutborderx", "layoutbordery", GetLayoutBorder(), pair))
        SetLayoutBorder(pair);
    if (ReadIntAttribute(element, "clientlayout", number) && number != 0 && GetParent())
        GetParent()->SetClientControl(this);
    // An unknown name throws here, before any later attribute or child.
    if (const MAttribute* placement = element.FindAttribute("layoutplacement"))
        SetLayoutPlacement(static_cast<uint8_t>(MAlignment::EnumFromName(placement->value)));
    ReadFlag(*this, element, {"layoutsaveratio", MControlFlag::LayoutSavesRatio});
    if (const MAttribute* caption = element.FindAttribute("caption"))
        SetCaption(caption->value, MCaptionType::Normal);
    if (const MAttribute* captionType = element.FindAttribute("captiontype"))
        SetCaptionType(MCaptionType::EnumFromName(captionType->value));
    if (!ReadIntAttribute(element, "showhelp", number) || number != 0)
        SetHelpFlags(GetHelpFlags() | kShowHelpFlag);
    if (const MAttribute* help = element.FindAttribute("help"))
        SetHelp(help->value);
    ReadFlags(*this, element,
              {{"useparenthelp", MControlFlag::UseParentHelp},
               {"closeonescape", MControlFlag::CloseOnEscape},
               {"movetoscreencenter", MControlFlag::MoveToScreenCenter},
               {"autosavestate", MControlFlag::AutoSaveState},
               {"savewindowpos", MControlFlag::SaveWindowPosition},
               {"savewindowsize", MControlFlag::SaveWindowSize},
               {"enablesavestate", MControlFlag::EnableSaveState},
               {"savesubcontrolstate", MControlFlag::SaveSubControlState}});

    LoadChildrenFromXml(this, element, false);
}
