// Reading list, tree and menu-bar entries from the XML GUI dialect.

#include "gui/controls/MListControls.h"

#include <memory>

#include "core/MSynchronizationObject.h"
#include "gui/MContentDrawing.h"
#include "gui/MMenu.h"
#include "gui/MSTMLContent.h"
#include "gui/MXmlAttributes.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

bool ReadListBool(const MXMLItem& element, const char* name, bool& value)
{
    int32_t number = 0;
    if (!ReadIntAttribute(element, name, number))
        return false;
    value = number != 0;
    return true;
}

bool IsItemElement(const MXMLItem& element) { return MString::CompareNoCase(element.name, "item") == 0; }

bool HasItemElements(const MXMLItem& element)
{
    for (const MXMLItem* child : element.GetSubItems())
        if (IsItemElement(*child))
            return true;
    return false;
}

// A submenu read from an item element that holds items, else null.
std::unique_ptr<MMenu> LoadSubmenu(const MXMLItem& element)
{
    if (!HasItemElements(element))
        return nullptr;
    auto menu = std::make_unique<MMenu>(nullptr, MString());
    menu->LoadFromXml(element);
    return menu;
}

} // namespace

void MListBoxAttributes::LoadFromXml(const MXMLItem& element)
{
    ReadListBool(element, "multiselect", multiSelect);
    ReadListBool(element, "selectonmove", selectOnMove);
    ReadListBool(element, "itemmovable", itemMovable);
    ReadIntAttribute(element, "columncount", columnCount);
    ReadIntAttribute(element, "columnwidth", columnWidth);
    ReadListBool(element, "computecolumncount", computeColumnCount);
}

// --- Menus -------------------------------------------------------------------------------

void MMenu::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    MListBoxAttributes attributes;
    attributes.LoadFromXml(element);
    SetColumnCount(attributes.columnCount);
    for (const MXMLItem* child : element.GetSubItems()) {
        if (!IsItemElement(*child))
            continue;
        int32_t icon = -1, id = 0;
        if (const MAttribute* name = child->FindAttribute("icon"))
            icon = MStdIcon::EnumFromName(name->value);
        ReadIntAttribute(*child, "id", id);
        std::unique_ptr<MMenu> submenu = LoadSubmenu(*child);
        MMenuItem* item = AddItem(new MMenuItem(child->GetAttribute("text", MString()), icon, id));
        if (submenu)
            item->SetSubmenu(submenu.release(), true);
    }
}

void MMenu::AddSeparator()
{
    if (GetItemCount() == 0)
        return;
    auto item = std::make_unique<MMenuItem>();
    SetContentSTML(item->content, "<hline>");
    item->content.Edit().alignment = static_cast<uint8_t>(MAlignment::Left);
    item->SetEnabled(false);
    AddItem(item.release());
}

template <class Menu>
MMenuBarT<Menu>::Item::Item(const MContent& itemContent, Menu* itemSubmenu, int32_t firstValue, int32_t secondValue)
    : content(itemContent), submenu(itemSubmenu), first(firstValue), second(secondValue)
{
}

template <class Menu>
MMenuBarT<Menu>::Item::~Item()
{
    delete submenu;
}

template <class Menu>
MMenuBarT<Menu>::MMenuBarT(MControl* parent, const MString& id) : MControl(parent, id)
{
    SetControlType(MControlType::EnumFromName("menubar"));
    SetLayoutRatio({GetLayoutRatio().x, 0});
    SetFlag(MControlFlag::PressRedraw);
    ApplyStyleDefaults();
}

template <class Menu>
void MMenuBarT<Menu>::AddItem(Item* item)
{
    std::unique_ptr<Item> owned(item);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fItems.Add(std::move(owned));
}

template class MMenuBarT<MMenu>;

void MMenuBar::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    for (const MXMLItem* child : element.GetSubItems()) {
        if (!IsItemElement(*child))
            continue;
        std::unique_ptr<MMenu> submenu = LoadSubmenu(*child);
        MContent content;
        LoadContentFromXml(content, *child);
        auto item = std::make_unique<Item>(content, submenu.release(), 1, 1);
        AddItem(item.release());
    }
}
