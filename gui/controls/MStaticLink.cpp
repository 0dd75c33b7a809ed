#include "gui/controls/MStaticLink.h"

#include "io/MFile.h"

namespace {

constexpr int32_t kLinkCursor = 4;   // MStdCursor "link"
constexpr int32_t kLinkColorRed = 2; // MStdColor "red"

} // namespace

MStaticLink::MStaticLink(MControl* parent, const MString& id, const MString& link)
    : MStatic(parent, id, MContent::FromText(link), false), fLink(link)
{
    SetFlag(MControlFlag::Transparent, false);
    SetFlag(MControlFlag::UpperCase, false);
    fContent.Edit().colorIndex = kLinkColorRed;
}

void MStaticLink::SetLink(const MString& link)
{
    fLink = link;
    // A fresh single-line text: a picture or wrapping of the old content
    // must not stay with the new target.
    MContent content = MContent::FromText(link);
    content.Edit().colorIndex = kLinkColorRed;
    SetContent(content);
}

MString MStaticLink::GetMailAddress(const MString& link)
{
    static const MString scheme("mailto:");
    if (link.GetLength() >= scheme.GetLength() &&
        MString::CompareNoCase(link, 0, scheme, 0, scheme.GetLength()) == 0)
        return link.Mid(scheme.GetLength(), link.GetLength());
    if (link.Find("@") >= 0 && link.Find(":") < 0 && link.Find("/") < 0)
        return link;
    return MString();
}

void MStaticLink::OpenLink()
{
    const MString address = GetMailAddress(fLink);
    if (!address.IsEmpty())
        MFile::ExecuteMail(address, MString());
    else
        MFile::OpenURL(fLink);
}

int32_t MStaticLink::OnMessage(MGUIMessage& message)
{
    switch (message.kind) {
    case kMsgLeftDown:
        fPressed = true;
        return 1;
    case kMsgLeftUp: {
        // Opened when the button comes up over the link that it went down on,
        // so a press dragged away opens nothing.
        const bool pressed = fPressed;
        fPressed = false;
        const MVector2DT<int> size = GetCurrentSize();
        const int32_t x = message.x - GetOrigin().x, y = message.y - GetOrigin().y;
        if (pressed && x >= 0 && y >= 0 && x < size.x && y < size.y)
            OpenLink();
        return 1;
    }
    default:
        return MControl::OnMessage(message);
    }
}

int32_t MStaticLink::HitTest(MVector2DT<int>, MCursor*&) { return kLinkCursor; }

MSpacer::MSpacer(MControl* parent, const MString& id, MVector2DT<int> size) : MControl(parent, id)
{
    SetControlType(0); // "empty"
    SetMinimalClientSize(size);
    SetLayoutRatio({0, 0});
}
