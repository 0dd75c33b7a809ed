/*
 * Helpers shared by the meter views' context menus and stored source settings. Menu captions and
 * descriptions pass through the installed translation dictionary. The store helpers write an
 * attribute only when it differs from its default and remove it otherwise, so a stored item
 * carries only changed settings; reading falls back to the default when the attribute is absent.
 */
#include "meters/MMeterMenus.h"

#include <cmath>

#include "core/MString.h"
#include "core/MTranslate.h"
#include "gui/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace MMeters {

namespace {

MString MeterMenuText(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), MString(text), MString());
}

}  // namespace

void AddMeterMenuCheckItem(MMenu* menu, int32_t id, const char* caption, const char* description, bool marked)
{
    // A null menu gets no item.
    if (!menu)
        return;
    const int32_t icon = MStdIcon::EnumFromName(MString(marked ? "checkboxon" : "checkboxoff"));
    menu->AddItem(new MMenuItem(MeterMenuText(caption), MeterMenuText(description), icon, id));
}

void StoreMeterSwitch(XMLStoreContext& context, const char* name, bool& value, bool absentMeans)
{
    // Without an item nothing is written or read, and value keeps what it had.
    if (!context.item)
        return;
    MXMLItem& item = *context.item;
    if (context.IsWriting()) {
        // Writing the default removes any attribute left from earlier, so a later read yields
        // absentMeans again.
        if (value == absentMeans)
            item.RemoveAttribute(MString(name));
        else
            item.SetAttribute(MString(name), value ? 1 : 0);
        return;
    }
    const MAttribute* attribute = item.FindAttribute(MString(name));
    value = attribute ? item.GetAttribute(MString(name), MString()).ToInteger(10) != 0 : absentMeans;
}

void StoreMeterDouble(XMLStoreContext& context, const char* name, double& value, double defaultValue)
{
    if (!context.item)
        return;
    MXMLItem& item = *context.item;
    if (context.IsWriting()) {
        // A difference under 1e-20 counts as the default: value 0 with default 0 removes the
        // attribute.
        if (std::fabs(value - defaultValue) >= 1e-20)
            item.SetAttribute(MString(name), value);
        else
            item.RemoveAttribute(MString(name));
        return;
    }
    value = item.FindAttribute(MString(name)) ? item.GetAttribute(MString(name), MString()).ToDouble() : defaultValue;
}

}  // namespace MMeters
