#include "values/MContent.h"

void MContentData::CopyFrom(const MContentData& other)
{
    contentFlags = other.contentFlags;
    textLayoutFlags = other.textLayoutFlags;
    text = other.text;
    textProvider = other.textProvider;
}

MContent MContent::FromText(const MString& text)
{
    MContent content;
    content.Reset(new MContentData);
    content.data->contentFlags |= MContentData::TextFlag;
    content.data->text = text;
    content.data->textProvider = nullptr;
    content.SetTextLayoutFlags(MContentData::LayoutSingleLine | MContentData::LayoutVerticallyCentred);
    return content;
}

MString MContent::GetText() const
{
    return HasText() ? data->text : MString();
}

void MContent::SetTextLayoutFlags(uint8_t flags)
{
    Detach();
    data->textLayoutFlags = flags;
}

void MContent::Detach()
{
    if (!data)
        Reset(new MContentData);
    else
        MakeUnshared();
}
