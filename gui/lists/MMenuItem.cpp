/*
 * Builds the row content of pop-up menu entries from STML markup templates and keeps track of an
 * entry's sub-menu ownership. The one-line and two-line constructors fill a template's
 * placeholders with the icon cell markup, caption and description through MStringFormatter, then
 * install the result with zero borders through SetMenuItemRow. The bitmap constructor builds its
 * MSTML tree directly so it can attach the image before handing the tree to the content.
 */
#include "gui/lists/MMenuItem.h"

#include <memory>

#include "core/MStringFormatter.h"
#include "gui/MSTML.h"
#include "gui/MSTMLContent.h"
#include "gui/lists/MMenu.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

// The icon cell is as wide as the style's largest standard icon and keeps its
// width when empty, so the captions of all rows line up.
constexpr const char* kMenuItemOneLineRow =
    "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
    "<center>{0}</center></td><td valign=center><left>{1}</td></tr>";
// Here the caption and description go into the markup unescaped, so both may carry tags.
constexpr const char* kMenuItemTwoLineRow =
    "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
    "<center>{0}</center></td><td valign=center autosize=1><left><b>{1}</b><p>{2}</td></tr>";
// The img tag names image number 0, which the bitmap constructor fills with SetImage(0, ...).
constexpr const char* kMenuItemBitmapRow =
    "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
    "<center><img number=0 align=center valign=center></center></td><td valign=center><left>{0}</td></tr>";
constexpr const char* kMenuItemIconCell = "<img icon={0} align=center valign=center>";

void SetMenuItemRow(MContent& content, const MString& markup)
{
    SetContentSTML(content, markup);
    content.Edit().SetBorders({0, 0});
}

}  // namespace

MString MMenuItemIconMarkup(int32_t icon)
{
    // For -1 or an index past the table the result is empty, so the icon cell stays blank but
    // keeps its width.
    if (icon < 0 || icon >= MStdIcon::GetCount())
        return MString();
    return MStringFormatter::Format(kMenuItemIconCell, MString(MStdIcon::GetName(icon)));
}

MMenuItem::MMenuItem(const MString& caption, int32_t icon, int64_t itemId) : id(itemId)
{
    flags = kDefaultFlags;
    // The caption is escaped, so "<b>" shows as text rather than bold.
    SetMenuItemRow(content, MStringFormatter::Format(kMenuItemOneLineRow, MMenuItemIconMarkup(icon),
                                                EscapeXMLText(caption)));
}

MMenuItem::MMenuItem(const MString& caption, const MString& description, int32_t icon, int64_t itemId)
    : id(itemId)
{
    flags = kDefaultFlags;
    SetMenuItemRow(content, MStringFormatter::Format(kMenuItemTwoLineRow, MMenuItemIconMarkup(icon), caption,
                                                description));
}

MMenuItem::MMenuItem(const MString& caption, MBitmap* bitmap, int64_t itemId) : id(itemId)
{
    flags = kDefaultFlags;
    // The unique_ptr frees the tree if SetMarkup or SetImage throws; release hands it over only
    // once it is complete.
    auto tree = std::make_unique<MSTML>();
    tree->SetMarkup(MStringFormatter::Format(kMenuItemBitmapRow, caption));
    tree->SetImage(0, bitmap);
    SetContentSTMLObject(content, tree.release());
    content.Edit().SetBorders({0, 0});
}

MMenuItem::~MMenuItem()
{
    if (fOwnsSubMenu)
        delete fSubMenu;
}

void MMenuItem::SetSubMenu(MMenu* menu, bool owned)
{
    // Passing the same menu again does not delete it; SetSubMenu(m, true) then SetSubMenu(m,
    // false) keeps m alive and drops ownership.
    if (fOwnsSubMenu && fSubMenu != menu)
        delete fSubMenu;
    fSubMenu = menu;
    // A null sub-menu is never marked owned, so the destructor never deletes null.
    fOwnsSubMenu = owned && menu;
}
