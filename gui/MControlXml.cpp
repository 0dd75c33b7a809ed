// The common attributes of every control element. Their order matters:
// setters that refresh or depend on earlier values come where they do.

#include "gui/MControl.h"
#include "gui/MControlXmlLoader.h"
#include "gui/MXmlAttributes.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

// The common attributes, in the order they are applied.
enum CommonXmlAttribute : int32_t {
    // Reads the attributes every control element shares and applies them in a fixed order. The
    // enumerators index the name table in CommonXmlAttributeNames, so the two lists must keep the
    // same order and length, and kCommonXmlAttributeCount sizes the found-attribute set. The
    // helpers read groups of flags and x/y pairs by those indices, and LoadFromXml calls the
    // setters in enum order before loading the children.
    kXmlId, kXmlVisible, kXmlControlType, kXmlEnabled, kXmlTabStop, kXmlFont,
    kXmlPosX, kXmlPosY, kXmlSizeX, kXmlSizeY, kXmlMinClientSizeX, kXmlMinClientSizeY,
    kXmlAutoDetectMinimalSize, kXmlOverlayControl, kXmlAdaptSize, kXmlPlastic, kXmlPlasticAdaptSize,
    kXmlCollapsable, kXmlCollapsed, kXmlLayoutRatioX, kXmlLayoutRatioY, kXmlLayoutBorderX, kXmlLayoutBorderY,
    kXmlClientLayout, kXmlLayoutPlacement, kXmlLayoutSaveRatio, kXmlCaption, kXmlCaptionType, kXmlShowHelp,
    kXmlHelp, kXmlUseParentHelp, kXmlCloseOnEscape, kXmlMoveToScreenCenter, kXmlAutoSaveState,
    kXmlSaveWindowPos, kXmlSaveWindowSize, kXmlEnableSaveState, kXmlSaveSubControlState,
    kCommonXmlAttributeCount
};

const MXmlAttributeNames& CommonXmlAttributeNames()
{
    // Each name sits at the position of its enumerator; inserting one in only one of the two lists
    // shifts every later attribute.
    static const MXmlAttributeNames names{
        "id", "visible", "controltype", "enabled", "tabstop", "font",
        "posx", "posy", "sizex", "sizey", "minclientsizex", "minclientsizey",
        "autodetectminimalsize", "overlaycontrol", "adaptsize", "plastic", "plasticadaptsize",
        "collapsable", "collapsed", "layoutratiox", "layoutratioy", "layoutborderx", "layoutbordery",
        "clientlayout", "layoutplacement", "layoutsaveratio", "caption", "captiontype", "showhelp",
        "help", "useparenthelp", "closeonescape", "movetoscreencenter", "autosavestate",
        "savewindowpos", "savewindowsize", "enablesavestate", "savesubcontrolstate"};
    return names;
}

using CommonXmlAttributes = MXmlFoundAttributes<kCommonXmlAttributeCount>;

struct CommonXmlFlag {
    CommonXmlAttribute attribute;
    MControlFlag flag;
};

void ReadCommonXmlFlags(MControl& control, const CommonXmlAttributes& found,
                        std::initializer_list<CommonXmlFlag> flags)
{
    // Only attributes that are present change a flag: nonzero sets it, zero clears it, and an
    // absent attribute leaves it as it was.
    int32_t value = 0;
    for (const CommonXmlFlag& entry : flags)
        if (found.ReadInt(entry.attribute, value))
            control.SetFlag(entry.flag, value != 0);
}

// The y attribute must be the enumerator right after the x attribute.
bool ReadCommonXmlPair(const CommonXmlAttributes& found, CommonXmlAttribute nameX, MVector2DT<int> current,
                       MVector2DT<int>& result)
{
    // Starting from the current pair, a missing half is kept: posx="10" alone with position (3,4)
    // gives (10,4).
    result = current;
    const bool x = found.ReadInt(nameX, result.x);
    const bool y = found.ReadInt(nameX + 1, result.y);
    // True when either half was present, so the setter runs only then.
    return x || y;
}

} // namespace

void MControl::LoadFromXml(const MXMLItem& element)
{
    const CommonXmlAttributes found(CommonXmlAttributeNames(), element);
    if (const MAttribute* id = found[kXmlId])
        SetId(id->value);
    // Most elements give an id at most: of the rest only the help default
    // applies then.
    if (!found.AnyBesides(uint64_t(1) << kXmlId)) {
        SetHelpFlags(GetHelpFlags() | kShowHelpFlag);
        LoadChildrenFromXml(this, element, false);
        return;
    }
    int32_t number = 0;
    if (found.ReadInt(kXmlVisible, number))
        SetVisible(number != 0);
    if (const MAttribute* type = found[kXmlControlType])
        SetControlType(MControlType::EnumFromName(type->value));
    if (found.ReadInt(kXmlEnabled, number))
        SetEnabled(number != 0);
    ReadCommonXmlFlags(*this, found, {{kXmlTabStop, MControlFlag::TabStop}});
    if (const MAttribute* font = found[kXmlFont])
        SetFont(MStdFont::EnumFromName(font->value));

    MVector2DT<int> pair;
    if (ReadCommonXmlPair(found, kXmlPosX, GetPosition(), pair))
        SetPosition(pair);
    // The size goes through StoreSize rather than a resizing setter.
    if (ReadCommonXmlPair(found, kXmlSizeX, GetSize(), pair))
        StoreSize(pair);
    if (ReadCommonXmlPair(found, kXmlMinClientSizeX, GetMinimalClientSize(), pair))
        SetMinimalClientSize(pair);
    ReadCommonXmlFlags(*this, found,
                       {{kXmlAutoDetectMinimalSize, MControlFlag::AutoDetectMinimalSize},
                        {kXmlOverlayControl, MControlFlag::Overlay},
                        {kXmlAdaptSize, MControlFlag::AdaptSize},
                        {kXmlPlastic, MControlFlag::Plastic},
                        {kXmlPlasticAdaptSize, MControlFlag::PlasticAdaptSize},
                        {kXmlCollapsable, MControlFlag::Collapsable}});
    // Collapsed is applied after the Collapsable flag from the group above.
    if (found.ReadInt(kXmlCollapsed, number))
        SetCollapsed(number != 0);
    if (ReadCommonXmlPair(found, kXmlLayoutRatioX, GetLayoutRatio(), pair))
        SetLayoutRatio(pair);
    if (ReadCommonXmlPair(found, kXmlLayoutBorderX, GetLayoutBorder(), pair))
        SetLayoutBorder(pair);
    // Only a nonzero value with a parent does anything; zero does not undo an earlier client
    // control.
    if (found.ReadInt(kXmlClientLayout, number) && number != 0 && GetParent())
        GetParent()->SetClientControl(this);
    // An unknown name throws here, before any later attribute or child.
    if (const MAttribute* placement = found[kXmlLayoutPlacement])
        SetLayoutPlacement(static_cast<uint8_t>(MAlignment::EnumFromName(placement->value)));
    ReadCommonXmlFlags(*this, found, {{kXmlLayoutSaveRatio, MControlFlag::LayoutSavesRatio}});
    if (const MAttribute* caption = found[kXmlCaption])
        SetCaption(caption->value, MCaptionType::Normal);
    if (const MAttribute* captionType = found[kXmlCaptionType])
        SetCaptionType(MCaptionType::EnumFromName(captionType->value));
    // Help is shown unless "showhelp" is given as zero, and a zero leaves the existing help flags
    // as they are.
    if (!found.ReadInt(kXmlShowHelp, number) || number != 0)
        SetHelpFlags(GetHelpFlags() | kShowHelpFlag);
    if (const MAttribute* help = found[kXmlHelp])
        SetHelp(help->value);
    ReadCommonXmlFlags(*this, found,
                       {{kXmlUseParentHelp, MControlFlag::UseParentHelp},
                        {kXmlCloseOnEscape, MControlFlag::CloseOnEscape},
                        {kXmlMoveToScreenCenter, MControlFlag::MoveToScreenCenter},
                        {kXmlAutoSaveState, MControlFlag::AutoSaveState},
                        {kXmlSaveWindowPos, MControlFlag::SaveWindowPosition},
                        {kXmlSaveWindowSize, MControlFlag::SaveWindowSize},
                        {kXmlEnableSaveState, MControlFlag::EnableSaveState},
                        {kXmlSaveSubControlState, MControlFlag::SaveSubControlState}});

    // Children are loaded only after all of this control's own attributes.
    LoadChildrenFromXml(this, element, false);
}
